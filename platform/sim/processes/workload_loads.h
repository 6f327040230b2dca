// The share of each processor its workload programs keep busy, as the machine counts it
// whatever its readings come from: each workload's level while its process runs, or, with a
// measured load, times the share of the interval since the last measurement it ran on the host.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// A processor is busy while its workloads keep more than this share of it busy.
inline constexpr double kBusyLoad = 0.05;

// Sets each processor's `load` from its workloads at `now_us` (a steady clock in microseconds);
// the caller holds the hardware's lock.
void measure_workload_loads(HardwareState& hw, std::uint64_t now_us);

}  // namespace platform::sim
