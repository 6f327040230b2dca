#include "sensing/thermal_zones.h"

ThermalZoneRecord g_ThermalZones[MaxThermalZones];
std::mutex g_ThermalZonesLock;

void ResetThermalZonesState() {
    std::lock_guard lock(g_ThermalZonesLock);
    for (auto& z : g_ThermalZones) z = ThermalZoneRecord{};
}
