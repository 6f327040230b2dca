// The ACPI thermal zones as last read, shared by the monitor, the workload test, the log, the
// preference dialog and the zone dialog.
#pragma once

#include <cstdint>
#include <mutex>

// The first ten fields are one instance of the zones' temperature data block, in its order.
struct ThermalZoneRecord {
    std::uint32_t ThermalStamp;
    std::uint32_t ThermalConstant1;
    std::uint32_t ThermalConstant2;
    std::uint32_t Processors;          // bit n: the zone's passive cooling acts on processor n
    std::uint32_t SamplingPeriod;      // tenths of a second
    std::uint32_t CurrentTemperature;  // tenths of a kelvin, 0: not given
    std::uint32_t PassiveTripPoint;
    std::uint32_t CriticalTripPoint;
    std::uint32_t ActiveTripPointCount;  // its low byte counts
    std::uint32_t ActiveTripPoint[10];
    std::uint32_t ZoneNumber;  // index + 1; 0: the slot is free
    char ZoneName[100];
    std::uint8_t ZoneIndex;
};
inline constexpr std::size_t ThermalZoneDataSize = 76;  // the data block's part of a record

inline constexpr std::uint32_t MaxThermalZones = 10;
extern ThermalZoneRecord g_ThermalZones[MaxThermalZones];
extern std::mutex g_ThermalZonesLock;  // over a whole read and a whole pass over the table

// Tenths of a degree Celsius from tenths of a kelvin, in unsigned arithmetic; 0 stays 0.
inline std::uint32_t ZoneTenthsC(std::uint32_t tenths_k) {
    return tenths_k ? tenths_k - 2732 : 0;
}
// A passive trip point the firmware leaves unset converts to one of these; it shows as 0.
std::uint32_t PassiveTenthsC(std::uint32_t tenths_k);

// Hold g_ThermalZonesLock for these: the zones present (from the first slot up to the first free
// one) and the whole degrees of the zone the settings select (0 when it is not present).
std::uint32_t ZonesPresent();
int SelectedZoneDegrees();

// Reads the zones into g_ThermalZones; false when there is no table (polling off, power status
// or WMI unreadable).
bool ReadThermalZones();
// Touches the fan throttle tolerance of the power source's system policy and puts it back, so
// that the zones' data is fresh.
void RefreshThermalPolicy(bool on_ac);

void ResetThermalZonesState();
