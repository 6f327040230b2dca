// [[thermal_zone]]: the ACPI thermal zones of the machine.
#include <cstdio>
#include "sim/profile/profile_reader.h"

namespace platform::sim {
namespace {

constexpr std::size_t kMaxZoneName = 63;  // bytes, as the hardware state keeps it
constexpr std::size_t kMaxActiveTrips = 10;
constexpr std::size_t kMostZones = 11;

}  // namespace

void read_zones(Reader& r, const toml::node& node, std::vector<ThermalZoneProfile>& zones) {
    const toml::array* list = node.as_array();
    if (!list || !list->is_array_of_tables()) {
        r.fail("thermal_zone must be a list of [[thermal_zone]] tables");
        return;
    }
    if (list->size() > kMostZones) return r.fail("at most 11 thermal zones");
    for (const auto& item : *list) {
        const auto& t = *item.as_table();
        std::string where = "thermal_zone[" + std::to_string(zones.size()) + "].";
        ThermalZoneProfile z;
        r.known_keys(t, where,
                     {"name", "ambient_c", "passive_c", "critical_c", "active_c", "tc1", "tc2",
                      "processors", "sampling_period", "fixed_size"});
        r.get(t, where, "name", z.name);
        if (t.get("ambient_c")) {
            double air = 0;
            r.get(t, where, "ambient_c", air);
            z.ambient_c = air;
        }
        r.get(t, where, "passive_c", z.passive_c);
        r.get(t, where, "critical_c", z.critical_c);
        r.get_numbers(t, where, "active_c", z.active_c, kMaxActiveTrips, "trip points");
        r.get(t, where, "tc1", z.tc1);
        r.get(t, where, "tc2", z.tc2);
        r.get(t, where, "processors", z.processors);
        r.get(t, where, "sampling_period", z.sampling_period);
        r.get(t, where, "fixed_size", z.fixed_size);
        if (z.name.empty()) r.fail(where + "name is required");
        if (z.name.size() > kMaxZoneName) r.fail(where + "name must be at most 63 bytes");
        zones.push_back(z);
    }
}

std::vector<std::string> zone_air_warnings(const Profile& profile) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < profile.thermal_zones.size(); ++i) {
        const auto& z = profile.thermal_zones[i];
        if (!z.ambient_c || *z.ambient_c >= profile.thermal.ambient_c) continue;
        char line[160];
        std::snprintf(line, sizeof line,
                      "thermal_zone[%zu].ambient_c %.1f C is below the room's %.1f C: the zone "
                      "reads from the room",
                      i, *z.ambient_c, profile.thermal.ambient_c);
        out.push_back(line);
    }
    return out;
}

}  // namespace platform::sim
