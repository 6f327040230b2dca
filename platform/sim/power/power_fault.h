// Which power-information calls the injected power fault counts: every well-formed one (sizes
// right, the level known), of any level, unless it was given a level of its own.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// The levels the power manager answers.
inline bool is_power_level(std::uint32_t level) {
    switch (level) {
        case 0:
        case 1:
        case 4:
        case 5:
        case 8:
        case 9:
        case 11:
        case 12:
        case 18:
        case 19:
        case 22:
            return true;
        default:
            return false;
    }
}

// Whether this well-formed call of `level` fails; uses up one call when it counts. The caller
// holds the lock.
inline bool power_call_fails(HardwareState& s, std::uint32_t level) {
    bool counted = s.power_fault_level == kEveryPowerCall ||
                   static_cast<std::int32_t>(level) == s.power_fault_level;
    return counted && take_call(s.power_fault);
}

}  // namespace platform::sim
