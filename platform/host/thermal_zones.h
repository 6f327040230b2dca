// The kernel's thermal zones (/sys/class/thermal/thermal_zoneN: type, temp and the trip points
// trip_point_K_type/_temp, millidegrees). The machine shows the ACPI zones first, then the
// others, each by number, at most 11, with their passive, active and critical trips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"

namespace platform::host {

inline constexpr std::size_t kMostZones = 11;

struct HostZone {
    std::uint32_t number = 0;  // N of thermal_zoneN
    std::string type;          // "acpitz", "x86_pkg_temp", ...
    std::string temp;          // the kernel path of its temp
    std::optional<double> passive_c;
    std::vector<double> active_c;  // in the kernel's order of the trips
    std::optional<double> critical_c;
};

struct TripPoint {
    std::string type;  // "passive", "active", "critical", "hot"
    double temp_c = 0;
};

bool is_acpi_zone(const HostZone& zone);
// A zone that the kernel keeps for a processor package rather than the platform.
bool is_package_zone(const HostZone& zone);
// A zone's passive, active and critical trips from its trip points (the first passive and
// critical count; "hot" and unknown types are not shown).
void take_trips(HostZone& zone, const std::vector<TripPoint>& trips);
// The zones the machine shows: ACPI first, then the others, each by number, at most kMostZones.
std::vector<HostZone> zones_shown(std::vector<HostZone> zones);
// Every zone, by number.
std::vector<HostZone> read_thermal_zones(HostFiles& files);

}  // namespace platform::host
