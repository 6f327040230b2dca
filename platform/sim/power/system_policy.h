// The system power policies the power manager keeps per power source, as the 232-byte records
// the SystemPowerPolicy levels exchange.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sim/profile.h"
#include "sim/state/hardware_state.h"

namespace platform::sim {

// A notebook's policy for the source, with the profile's throttling fields.
void fill_system_policy(std::span<std::uint8_t> record, const PowerPolicyProfile& profile, bool ac);

// The policy in force: the AC one on AC power, else the DC one.
std::span<std::uint8_t> current_system_policy(HardwareState& hw);

// The share of the top operating point the policy's forced throttle lets the processors run at.
double forced_throttle_share(const HardwareState& hw);

}  // namespace platform::sim
