// The processor power policies the power manager keeps per power source, as the 76-byte records
// the ProcessorPowerPolicy levels exchange, and the frequency limit their dynamic throttle sets.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sim/profile.h"
#include "sim/state/hardware_state.h"

namespace platform::sim {

// A notebook's policy: three idle-state policies and the profile's dynamic throttle.
void fill_processor_policy(std::span<std::uint8_t> record, const PowerPolicyProfile& profile);

// Whether a record given to be written is one the power manager takes: revision 1, at most three
// idle-state policies, a known dynamic throttle.
bool valid_processor_policy(std::span<const std::uint8_t> record);

// The policy in force: the AC one on AC power, else the DC one.
std::span<std::uint8_t> current_processor_policy(HardwareState& hw);

// The share of the top operating point the current policy's dynamic throttle lets the
// processors reach: constant keeps them at the lowest point (half), degrade at three quarters
// on battery; none and adaptive leave the top point.
double dynamic_throttle_share(const HardwareState& hw);

}  // namespace platform::sim
