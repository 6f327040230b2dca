// Waiting, bounded, for what another thread or process brings about: tests assert on the
// outcome, never on how long it took.
#pragma once

#include "platform/time.h"

namespace kelvo_test {

// Checks `condition` every 10 ms for up to `timeout_ms`; true as soon as it holds.
template <class F>
bool Until(F condition, int timeout_ms = 10000) {
    for (int i = 0; i < timeout_ms / 10; ++i) {
        if (condition()) return true;
        platform::time::sleep_ms(10);
    }
    return condition();
}

}  // namespace kelvo_test
