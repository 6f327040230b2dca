// What the power policies in force let the processors reach.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// The share of the top operating point the power policies in force let the processors reach:
// the current processor policy's dynamic throttle, capped by the system policy's forced one.
double policy_share(const HardwareState& hw);

// That limit in MHz, as the OS reports it per processor.
std::uint32_t mhz_limit(const HardwareState& hw, const ProcessorState& p);

}  // namespace platform::sim
