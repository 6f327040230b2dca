// Passive cooling follows the formula of the ACPI thermal model. Every sampling period of a
// zone with a passive trip point Tt, while the zone is above it or its processors are slowed:
//     dP[%] = TC1 * (Tn - Tn-1) + TC2 * (Tn - Tt)
// and the processors' share P drops by dP, never below the policy's minimum throttle, and
// comes back as the zone cools. In passive cooling mode with a fan throttle tolerance below
// 100, the fan's first trip point is met the same way first: the processors slow down to the
// tolerance before the fan may run, and get their speed back once it runs and the zone cools.
// The fan itself is the embedded controller's: its level (and speed) follows the hottest of
// the zone's sensor and its processors' dies, at the zone's active trip points.
#include "sim/thermal/os_cooling.h"

#include <algorithm>

#include "platform/power_policy.h"
#include "sim/thermal/thermal_zones.h"

namespace platform::sim {
namespace {

using namespace platform::power;

std::uint8_t system_policy_byte(const HardwareState& hw, std::size_t at) {
    return hw.system_policy[hw.ac_power ? 0 : 1][at];
}

// The zone's processors run at `share` of their top point; one formula step toward `trip_c`.
double formula_step(const ZoneState& z, double share, double trip_c, double floor) {
    double now = z.temperature_c;
    if (now <= trip_c && share >= 1.0) return 1.0;
    double drop = z.tc1 * (now - z.last_sample_c) + z.tc2 * (now - trip_c);
    return std::clamp(share - drop / 100.0, floor, 1.0);
}

const ZoneState* fan_zone(const HardwareState& hw) {
    const FanState& fan = hw.thermal.fan;
    if (fan.zone >= hw.zone_count || hw.zones[fan.zone].active_count == 0) return nullptr;
    return &hw.zones[fan.zone];
}

// The fan's trip points that have a level, hottest first.
std::uint32_t fan_trips(const HardwareState& hw, const ZoneState& z, double* trips_c) {
    std::uint32_t count = std::min({z.active_count, hw.thermal.fan.level_count, kMaxFanLevels});
    for (std::uint32_t k = 0; k < count; ++k) trips_c[k] = celsius_of(z.active[k]);
    return count;
}

bool holds_fan_off(const HardwareState& hw) {
    return hw.power.passive_cooling && fan_tolerance_share(hw) < 1.0;
}

// The slowest the processors are run to keep the fan off: the tolerance, but never below the
// policy's minimum throttle.
double holding_floor(const HardwareState& hw) {
    return std::max(fan_tolerance_share(hw), min_throttle_share(hw));
}

void sample_zone(HardwareState& hw, ZoneState& z) {
    double period = std::max(z.sampling_period, 1u) / 10.0;
    if (hw.thermal.model_s < z.next_sample_s) return;
    // On the zone's own period, however the model's steps fall; a long step catches up.
    z.next_sample_s += period;
    if (z.next_sample_s <= hw.thermal.model_s) z.next_sample_s = hw.thermal.model_s + period;
    if (z.passive)
        z.passive_share =
            formula_step(z, z.passive_share, celsius_of(z.passive), min_throttle_share(hw));
    FanState& fan = hw.thermal.fan;
    double trips[kMaxFanLevels];
    if (&z == fan_zone(hw)) {
        std::uint32_t count = fan_trips(hw, z, trips);
        // While the fan is off the zone is met at the fan's first trip point; once it runs,
        // the slowing is given back as the zone cools below its fastest level's trip point.
        double trip = fan.level < 0 ? trips[count - 1] : trips[0];
        fan.holding_share = holds_fan_off(hw) && count
                                ? formula_step(z, fan.holding_share, trip, holding_floor(hw))
                                : 1.0;
    }
    z.last_sample_c = z.temperature_c;
}

}  // namespace

std::int32_t fan_level_for(double celsius, const double* trips_c, std::uint32_t count,
                           std::int32_t running, double hysteresis) {
    for (std::uint32_t k = 0; k < count; ++k)
        if (celsius >= trips_c[k]) {
            if (running < 0 || static_cast<std::int32_t>(k) < running)
                return static_cast<std::int32_t>(k);
            break;
        }
    if (running < 0) return -1;
    for (auto k = static_cast<std::uint32_t>(running); k < count; ++k)
        if (celsius >= trips_c[k] - hysteresis) return static_cast<std::int32_t>(k);
    return -1;
}

double min_throttle_share(const HardwareState& hw) {
    return std::clamp<std::uint32_t>(system_policy_byte(hw, SppMinThrottle), 1, 100) / 100.0;
}

double fan_tolerance_share(const HardwareState& hw) {
    return std::min<std::uint32_t>(system_policy_byte(hw, SppFanThrottleTolerance), 100) / 100.0;
}

double fan_rpm(const HardwareState& hw) {
    const FanState& fan = hw.thermal.fan;
    bool turns =
        !fan.failed && fan.level >= 0 && static_cast<std::uint32_t>(fan.level) < fan.level_count;
    return turns ? fan.levels_rpm[fan.level] : 0.0;
}

double cooling_resistance(const HardwareState& hw) {
    const auto& th = hw.thermal;
    const FanState& fan = th.fan;
    bool turns =
        !fan.failed && fan.level >= 0 && static_cast<std::uint32_t>(fan.level) < fan.level_count;
    return (turns ? fan.levels_c_per_w[fan.level] : th.sink_c_per_w) * fan.vent_factor;
}

void step_cooling(HardwareState& hw) {
    for (std::uint32_t i = 0; i < hw.zone_count && i < kMaxZones; ++i) sample_zone(hw, hw.zones[i]);
    FanState& fan = hw.thermal.fan;
    const ZoneState* z = fan_zone(hw);
    if (!z) {
        fan.level = 0;  // a fan no zone switches runs at its fastest
        fan.holding_share = 1.0;
        return;
    }
    double trips[kMaxFanLevels];
    std::uint32_t count = fan_trips(hw, *z, trips);
    // The embedded controller drives the fan from the hottest of its zone's sensor and the
    // sensors of the zone's processors.
    double hottest = z->temperature_c;
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        if (z->processors & (1u << i)) hottest = std::max(hottest, hw.processors[i].temperature_c);
    std::int32_t level = fan_level_for(hottest, trips, count, fan.level, fan.hysteresis_c);
    // Held off while the slowing has not yet reached the tolerance.
    if (fan.level < 0 && holds_fan_off(hw) && fan.holding_share > holding_floor(hw) + 1e-9)
        level = -1;
    fan.level = level;
}

double os_cooling_share(const HardwareState& hw, std::uint32_t index) {
    double share = 1.0;
    for (std::uint32_t i = 0; i < hw.zone_count && i < kMaxZones; ++i) {
        const ZoneState& z = hw.zones[i];
        if (!(z.processors & (1u << index))) continue;
        if (z.passive) share = std::min(share, std::max(z.passive_share, min_throttle_share(hw)));
        if (&z == fan_zone(hw)) share = std::min(share, hw.thermal.fan.holding_share);
    }
    return share;
}

}  // namespace platform::sim
