// The ACPI thermal zones as last read, shared by the monitor, the workload test and the zone
// dialog.
#pragma once

#include <cstdint>
#include <mutex>

struct ThermalZoneRecord {
    std::uint32_t CurrentTemperature;  // tenths of a kelvin, 0: not given
    std::uint32_t PassiveTripPoint;
    std::uint32_t CriticalTripPoint;
    std::uint32_t ThermalConstant1;
    std::uint32_t ThermalConstant2;
    char ZoneName[64];
    std::uint32_t ZoneIndex;
    std::uint32_t ZoneNumber;  // 0: no zone in this record
};

inline constexpr std::uint32_t MaxThermalZones = 10;
extern ThermalZoneRecord g_ThermalZones[MaxThermalZones];
extern std::mutex g_ThermalZonesLock;

// Tenths of a degree Celsius from tenths of a kelvin, in unsigned arithmetic; 0 stays 0.
inline std::uint32_t ZoneTenthsC(std::uint32_t tenths_k) { return tenths_k ? tenths_k - 2732 : 0; }

void ResetThermalZonesState();
