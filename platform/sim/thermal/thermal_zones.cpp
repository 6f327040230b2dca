#include "sim/thermal/thermal_zones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::sim {
namespace {

std::uint32_t trip_point(double celsius) {
    return celsius > 0 ? tenths_kelvin(celsius) : 0;
}

std::uint32_t all_processors(std::uint32_t count) {
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

// Where the zone is heading: its air plus a share of its processors' mean rise over the room,
// never below its air.
double settled_temperature(const HardwareState& hw, const ZoneState& z) {
    double sum = 0;
    int counted = 0;
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        if (z.processors & (1u << i)) {
            sum += hw.processors[i].temperature_c;
            ++counted;
        }
    if (counted == 0) return z.ambient_c;  // a zone over no processor of the machine
    return z.ambient_c + kZoneCoreShare * std::max(0.0, sum / counted - hw.thermal.ambient_c);
}

}  // namespace

void fill_zones(HardwareState& hw, const Profile& profile) {
    hw.zone_count =
        static_cast<std::uint32_t>(std::min<std::size_t>(profile.thermal_zones.size(), kMaxZones));
    for (std::uint32_t i = 0; i < hw.zone_count; ++i) {
        const ThermalZoneProfile& zp = profile.thermal_zones[i];
        ZoneState& z = hw.zones[i];
        std::memset(z.name, 0, sizeof z.name);
        std::memcpy(z.name, zp.name.data(), std::min(zp.name.size(), sizeof z.name - 1));
        z.ambient_c = std::max(zp.ambient_c.value_or(hw.thermal.ambient_c), hw.thermal.ambient_c);
        z.tc1 = zp.tc1;
        z.tc2 = zp.tc2;
        z.processors = zp.processors.value_or(all_processors(hw.processor_count));
        z.sampling_period = zp.sampling_period;
        z.passive = trip_point(zp.passive_c);
        z.critical = trip_point(zp.critical_c);
        z.active_count = static_cast<std::uint32_t>(std::min<std::size_t>(zp.active_c.size(), 10));
        for (std::uint32_t k = 0; k < z.active_count; ++k) z.active[k] = trip_point(zp.active_c[k]);
        z.fixed_size = zp.fixed_size.value_or(i % 2 == 0) ? 1 : 0;
        z.temperature_c = settled_temperature(hw, z);
        z.passive_share = 1.0;
        z.last_sample_c = z.temperature_c;
        z.next_sample_s = 0;
    }
}

void advance_zones(HardwareState& hw, double dt) {
    double keep = std::exp(-dt / kZoneLagSeconds);
    for (std::uint32_t i = 0; i < hw.zone_count && i < kMaxZones; ++i) {
        ZoneState& z = hw.zones[i];
        double settled = settled_temperature(hw, z);
        z.temperature_c = settled + (z.temperature_c - settled) * keep;
    }
}

}  // namespace platform::sim
