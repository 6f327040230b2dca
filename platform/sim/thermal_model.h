// The processors' thermal behaviour: each core a lumped thermal mass heated by its idle power
// and by the workloads that really run on it, cooled toward the ambient. The model advances
// from wall-clock time whenever the hardware is read.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/hardware_state.h"

namespace platform::sim {

// Brings every processor up to now; the caller holds the hardware's lock.
void advance_model(HardwareState& hw);

// What a processor runs at now: its operating point, lowered by the Thermal Monitor and by
// clock modulation; a pinned reading wins.
std::uint32_t effective_mhz(const HardwareState& hw, const ProcessorState& p);

// The share of the top operating point the power policies in force let the processors reach:
// the current processor policy's dynamic throttle, capped by the system policy's forced one.
double policy_share(const HardwareState& hw);

// That limit in MHz, as the OS reports it per processor.
std::uint32_t mhz_limit(const HardwareState& hw, const ProcessorState& p);

// The share of time clock modulation lets the processor's clock run (1 when off).
double running_share(const HardwareState& hw, const ProcessorState& p);

bool thermal_monitor_active(const ProcessorState& p);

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
