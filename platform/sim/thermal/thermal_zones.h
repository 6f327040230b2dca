// The ACPI thermal zones: set up from the profile, and their temperature, which follows the
// processors slowly. A zone's sensor sits away from the dies: it moves toward its own ambient
// plus a share of its processors' rise above the machine's ambient, with a lag of tens of
// seconds (model time).
#pragma once

#include <cstdint>

#include "platform/sim/profile.h"
#include "sim/state/hardware_state.h"
#include "sim/state/zone_units.h"

namespace platform::sim {

inline constexpr double kZoneLagSeconds = 30.0;
inline constexpr double kZoneCoreShare = 0.6;

// Fills the zones of a powered-on machine; its processors are already set up.
void fill_zones(HardwareState& hw, const Profile& profile);

// Moves every zone `dt` model seconds on; the caller holds the hardware's lock.
void advance_zones(HardwareState& hw, double dt);

}  // namespace platform::sim
