#include "sim/state/throttle_spell.h"

namespace platform::sim {

bool spell_awaits_slowing(ProcessorState& p, bool busy) {
    if (!busy) {
        p.busy_now = 0;  // the spell's record stays to be read
        return false;
    }
    if (!p.busy_now) p.latest_spell = {ThrottleCause::None, 0, -1};
    p.busy_now = 1;
    return p.latest_spell.cause == ThrottleCause::None;
}

void note_slowing(ProcessorState& p, ThrottleCause cause, double clock_s) {
    if (cause == ThrottleCause::None) return;
    p.latest_spell = {cause, p.temperature_c, clock_s};
    if (p.first_spell.cause == ThrottleCause::None) p.first_spell = p.latest_spell;
}

}  // namespace platform::sim
