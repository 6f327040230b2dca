// The physics of the processors' heat: a small pure function of the machine's state and the
// model time that passes.
#pragma once

#include "sim/state/hardware_state.h"

namespace platform::sim {

// The most steps one run takes: its share of the time, and one more at each event's.
inline constexpr int kMostStepsPerRun = 4000 + 2 * static_cast<int>(kMaxEvents);

// Moves the machine `seconds` of model time on: dies, heat sinks, fan, OS cooling, zones and
// the Thermal Monitor, applying the scripted events at their times. Its work is bounded
// whatever `seconds` is; returns the steps it took.
int run_model(HardwareState& hw, double seconds);

// The share of its top operating point the processor's clock may reach: the Thermal Monitor's
// lower point, the power policies and the OS's cooling.
double frequency_share(const HardwareState& hw, const ProcessorState& p);

// The heat sink of a processor's package.
std::uint32_t package_of(const HardwareState& hw, std::uint32_t processor);

// The heat sinks of a machine powering on, settled at the idle power with the fan still (or at
// its fastest, when no zone switches it).
void settle_sinks(HardwareState& hw);

}  // namespace platform::sim
