#include "sim/power/policy_shares.h"

#include <algorithm>

#include "sim/power/processor_policy.h"
#include "sim/power/system_policy.h"

namespace platform::sim {

double policy_share(const HardwareState& hw) {
    return std::min(dynamic_throttle_share(hw), forced_throttle_share(hw));
}

std::uint32_t mhz_limit(const HardwareState& hw, const ProcessorState& p) {
    return static_cast<std::uint32_t>(p.max_mhz * policy_share(hw) + 0.5);
}

}  // namespace platform::sim
