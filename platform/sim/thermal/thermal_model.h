// The processors' thermal behaviour, heated by their idle power and by the workloads that
// really run on them (the physics is in the thermal network). The model advances from
// wall-clock time, times its acceleration, whenever the hardware is read.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// Brings every processor up to now; the caller holds the hardware's lock.
void advance_model(HardwareState& hw);

// A workload process is about to record or has recorded its processor: the model is brought up
// to now and the next look counts the workloads anew, so a load counts from its start.
void note_workload_change(HardwareState& hw);

// What a processor runs at now: its operating point, lowered by the Thermal Monitor, the
// policies, the OS's cooling and clock modulation; a pinned reading wins.
std::uint32_t effective_mhz(const HardwareState& hw, const ProcessorState& p);

// The share of time clock modulation lets the processor's clock run (1 when off).
double running_share(const HardwareState& hw, const ProcessorState& p);

bool thermal_monitor_active(const ProcessorState& p);

}  // namespace platform::sim
