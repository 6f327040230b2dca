// What holds a processor's frequency below its top point now, the lowest limit first: the
// question "why is its frequency what it is" answered as a mechanism, for status and reports.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

enum class FrequencyLimit {
    None,             // the top point (or idle at the lowest): nothing limits it
    ThermalMonitor,   // the Thermal Monitor holds the die at TjMax
    PassiveCooling,   // the OS's passive cooling of one of its zones
    FanTolerance,     // the slowing that keeps the fan off in passive cooling mode
    ForcedThrottle,   // the system policy's forced throttle
    DynamicThrottle,  // the processor policy's dynamic throttle, on AC power
    PowerSource,      // the dynamic throttle of the battery's policy, on battery power
};

// The limit in force on processor `index` now (clock modulation aside: it is a duty, not a
// limit of the operating point; a pinned reading is not the model's).
FrequencyLimit frequency_limit(const HardwareState& hw, std::uint32_t index);

// Its name in words: "Thermal Monitor", "passive cooling", "fan throttle tolerance", "forced
// throttle", "dynamic throttle", "power source", "none".
const char* frequency_limit_name(FrequencyLimit limit);

}  // namespace platform::sim
