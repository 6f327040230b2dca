// What holds a processor below its top point now, and what first did in a busy spell: the one
// answer the status lines, the first-slowing records and the programs' "why" come from.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// What sets the processor's frequency now, the lowest limit first.
enum class FrequencyLimit : std::uint32_t {
    TopPoint,
    Idle,
    Pinned,  // a frequency pinned from the lab
    ThermalMonitor,
    PassiveCooling,
    FanTolerance,  // passive cooling mode slowing the processors to keep the fan off
    ForcedThrottle,
    DynamicThrottle,
};

struct ProcessorLimit {
    FrequencyLimit by;
    double share;    // of the top point that limit lets it reach
    double running;  // the clock-modulation share on top of it (1: not modulated)
};
ProcessorLimit processor_limit(const HardwareState& hw, std::uint32_t index);

// The mechanism a busy processor is slowed by now: none while it is idle or runs as fast as it
// may.
ThrottleCause throttle_cause(const HardwareState& hw, std::uint32_t index);

// "Thermal Monitor", "passive cooling", ...; "none" for None.
const char* throttle_cause_word(ThrottleCause cause);

// Records what first slowed the processor in its busy spell (and since power-on). Called after
// each step of the model.
void note_throttle_spell(HardwareState& hw, std::uint32_t index);

}  // namespace platform::sim
