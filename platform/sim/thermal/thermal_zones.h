// The ACPI thermal zones: set up from the profile, and their temperature, which follows the
// processors. A zone's sensor sits near the dies, on the board its embedded controller reads:
// it moves toward its air (never below the room) plus most of its processors' rise above the
// room, with a lag of a few seconds (model time).
#pragma once

#include <cstdint>

#include "platform/sim/profile.h"
#include "sim/state/hardware_state.h"
#include "sim/state/zone_units.h"

namespace platform::sim {

inline constexpr double kZoneLagSeconds = 8.0;
inline constexpr double kZoneCoreShare = 0.7;

// Fills the zones of a powered-on machine; its processors are already set up.
void fill_zones(HardwareState& hw, const Profile& profile);

// Moves every zone `dt` model seconds on; the caller holds the hardware's lock.
void advance_zones(HardwareState& hw, double dt);

}  // namespace platform::sim
