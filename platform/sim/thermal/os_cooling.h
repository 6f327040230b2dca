// What the simulated OS and the platform do to cool the processors: the fan at the active trip
// points of its zone, and the passive cooling of each zone, which slows its processors.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// The fan's level for a zone at `celsius`: the fastest level whose trip point is reached, or
// the running level until the zone is `hysteresis` below its trip point. Trips hottest first;
// -1: off.
std::int32_t fan_level_for(double celsius, const double* trips_c, std::uint32_t count,
                           std::int32_t running, double hysteresis);

// The fan's speed now in revolutions per minute: its level's, 0 when off or failed.
double fan_rpm(const HardwareState& hw);

// Heat sink to ambient now: the fan's level, or the still-air resistance of a stopped or
// failed fan, times the vents' factor.
double cooling_resistance(const HardwareState& hw);

// The zones sample when their sampling period has passed: passive cooling and, in passive
// cooling mode, the slowing that keeps the fan off; then the fan's level follows its zone.
void step_cooling(HardwareState& hw);

// The share of its top point the OS's cooling lets processor `index` run at (1: none).
double os_cooling_share(const HardwareState& hw, std::uint32_t index);

// The system policy in force: its minimum throttle and fan throttle tolerance, as shares.
double min_throttle_share(const HardwareState& hw);
double fan_tolerance_share(const HardwareState& hw);

}  // namespace platform::sim
