// The processors' thermal behaviour, heated by their idle power and by the workloads that
// really run on them (the physics is in the thermal network). The model advances from
// wall-clock time, times its acceleration, whenever the hardware is read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/export.h"
#include "sim/hardware_state.h"

namespace platform::sim {

// Brings every processor up to now; the caller holds the hardware's lock.
void advance_model(HardwareState& hw);

// A workload process is about to record or has recorded its processor: the model is brought up
// to now and the next look counts the workloads anew, so a load counts from its start.
void note_workload_change(HardwareState& hw);

// What a processor runs at now: its operating point, lowered by the Thermal Monitor, the
// policies, the OS's cooling and clock modulation; a pinned reading wins.
PLATFORM_API std::uint32_t effective_mhz(const HardwareState& hw, const ProcessorState& p);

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
