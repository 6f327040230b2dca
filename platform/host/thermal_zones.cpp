#include "host/thermal_zones.h"

#include <algorithm>

#include "host/text_fields.h"

namespace platform::host {

bool is_acpi_zone(const HostZone& zone) {
    return zone.type == "acpitz";
}

bool is_package_zone(const HostZone& zone) {
    return zone.type == "x86_pkg_temp" || zone.type == "cpu-thermal" || zone.type == "cpu_thermal";
}

void take_trips(HostZone& zone, const std::vector<TripPoint>& trips) {
    for (const auto& trip : trips) {
        if (trip.type == "passive" && !zone.passive_c) zone.passive_c = trip.temp_c;
        if (trip.type == "active") zone.active_c.push_back(trip.temp_c);
        if (trip.type == "critical" && !zone.critical_c) zone.critical_c = trip.temp_c;
    }
}

std::vector<HostZone> zones_shown(std::vector<HostZone> zones) {
    std::stable_sort(zones.begin(), zones.end(), [](const HostZone& a, const HostZone& b) {
        if (is_acpi_zone(a) != is_acpi_zone(b)) return is_acpi_zone(a);
        return a.number < b.number;
    });
    if (zones.size() > kMostZones) zones.resize(kMostZones);
    return zones;
}

std::vector<HostZone> read_thermal_zones(HostFiles& files) {
    std::vector<HostZone> out;
    for (std::uint32_t number : numbers_of(files.names("sys/class/thermal"), "thermal_zone")) {
        const std::string dir = "sys/class/thermal/thermal_zone" + std::to_string(number) + "/";
        HostZone zone;
        zone.number = number;
        zone.type = files.line_once(dir + "type").value_or("");
        zone.temp = dir + "temp";
        std::vector<TripPoint> trips;
        for (std::uint32_t k : numbers_of(files.names(dir), "trip_point_", "_type")) {
            const std::string stem = dir + "trip_point_" + std::to_string(k);
            auto type = files.line_once(stem + "_type");
            auto milli = files.integer_once(stem + "_temp");
            if (type && milli) trips.push_back({*type, celsius_of_milli(*milli)});
        }
        take_trips(zone, trips);
        out.push_back(std::move(zone));
    }
    return out;
}

}  // namespace platform::host
