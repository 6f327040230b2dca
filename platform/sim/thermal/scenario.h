// The scripted changes of a machine's surroundings: the profile's events from power-on, and
// those a lab plays later. Each applies once, when the model's time reaches it.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/profile.h"
#include "sim/state/hardware_state.h"

namespace platform::sim {

// Adds the events at their times after `from_s`; false when there is no room for all of them.
bool add_events(HardwareState& hw, const std::vector<EventProfile>& events, double from_s);

// The model time of the next event to apply; infinity when none waits.
double next_event_s(const HardwareState& hw);

// The change as a profile's [[event]] writes it: `fan = "failed"`, `ambient_c = 40.0`.
std::string event_change_text(const EventState& e);

// Applies every event whose time has come, in time order.
void apply_due_events(HardwareState& hw);

}  // namespace platform::sim
