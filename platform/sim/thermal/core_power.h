// What a core draws: its idle state's share of the package's idle power, or, busy, dynamic
// power that follows the clock times the voltage squared of its operating point, and leakage
// that rises exponentially with the die's temperature.
#pragma once

#include "sim/state/hardware_state.h"

namespace platform::sim {

// The least share of its top point the Thermal Monitor lowers a processor to: the lowest
// operating point at the least clock-modulation duty.
inline constexpr double kLowestMonitorShare = 0.125;

// The dynamic power at frequency share `share` against the top point's: the share times the
// square of the voltage's, which falls linearly from the top point to the lowest (half the
// clock) and stays there below it.
double dynamic_factor(const ThermalState& th, double share);

// A busy core's leakage at `celsius`.
double leakage_w(const ThermalState& th, double celsius);

// The core's power now, at its own frequency share and temperature.
double die_power(const HardwareState& hw, const ProcessorState& p);

// The core's power were its clock at `share` of the top point and its die at `celsius`.
double core_power_at(const HardwareState& hw, const ProcessorState& p, double share,
                     double celsius);

// The share, between kLowestMonitorShare and 1, at which the core at `celsius` draws `watts`.
double share_for_power(const HardwareState& hw, const ProcessorState& p, double watts,
                       double celsius);

}  // namespace platform::sim
