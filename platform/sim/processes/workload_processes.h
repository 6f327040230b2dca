// The workload programs that run on the machine, as its process records know them.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// The workload programs of the machine that pinned themselves to a processor, as its process
// records hold them (each record learns once whether its process is one); the caller holds
// the hardware's lock.
struct WorkloadProcess {
    std::uint32_t pid;
    std::uint64_t start_time;
    int level;  // from its command line
    std::uint32_t processor;
};
std::vector<WorkloadProcess> workload_processes(HardwareState& hw);

}  // namespace platform::sim
