// A machine powered on: its hardware as the profile describes it, before anything ran.
#pragma once

#include "platform/sim/profile.h"
#include "sim/state/hardware_state.h"

namespace platform::sim {

// A machine powering on from its profile, in zeroed memory; the mapping's header and mutex
// are the caller's.
void fill_state(HardwareState& fresh, const Profile& profile);

}  // namespace platform::sim
