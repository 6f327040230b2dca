// A processor's busy spells and what first slowed it in each and since power-on, kept alike
// whatever the machine's readings come from: a spell begins as the processor gets busy and
// ends as it idles, its record staying to be read; it keeps the first slowing it saw, so that
// a Thermal Monitor that lets go and engages again within it is the same slowing.
#pragma once

#include "sim/state/hardware_state.h"

namespace platform::sim {

// Takes whether the processor is busy now; true while its spell goes on with no slowing yet.
bool spell_awaits_slowing(ProcessorState& p, bool busy);
// Records what slows the processor now (None: nothing), with its temperature and the machine's
// clock, as the first slowing of its spell and, where it is the first, since power-on.
void note_slowing(ProcessorState& p, ThrottleCause cause, double clock_s);

}  // namespace platform::sim
