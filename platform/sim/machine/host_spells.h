// Why a host-backed machine's processor was slowed, recorded per busy spell as the thermal
// model records it, from what the host shows: a frequency pinned from the lab first, as on
// the model; then the host's evidence, the most telling first (the Thermal Monitor, a zone's
// passive cooling, a frequency cap the OS or the firmware set); then clock modulation, where
// the host's register (or a duty pinned from the lab) engages it.
#pragma once

#include "host/slowing_evidence.h"
#include "sim/state/hardware_state.h"

namespace platform::sim {

ThrottleCause host_throttle_cause(const HardwareState& hw, const ProcessorState& p,
                                  platform::host::HostSlowing slowing);
// Takes the processor's load and slowing at the host's read at `clock_s`: a spell begins as
// the processor gets busy and keeps the first slowing it saw until it idles.
void note_host_spell(HardwareState& hw, ProcessorState& p, platform::host::HostSlowing slowing,
                     double clock_s);

}  // namespace platform::sim
