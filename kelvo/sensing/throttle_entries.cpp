#include "sensing/throttle_entries.h"

#include <algorithm>

namespace {

// The levels a field offers; a level's low eight bits are all that is sent.
std::uint32_t Steps(std::uint32_t width) {
    return 1u << std::min(width, 8u);
}

// a / b to the nearest whole, halves up.
std::uint32_t Nearest(std::uint32_t a, std::uint32_t b) {
    return (2 * a + b) / (2 * b);
}

}  // namespace

std::uint32_t ThrottleLevelOf(int entry, int entries, std::uint32_t width) {
    if (entry <= 0 || entries <= 0) return 0;
    std::uint32_t steps = Steps(width);
    if (steps < 2) return static_cast<std::uint32_t>(entry);  // no field to scale to
    std::uint32_t level =
        Nearest(static_cast<std::uint32_t>(entry) * steps, static_cast<std::uint32_t>(entries));
    return std::clamp(level, 1u, steps - 1);
}

int ThrottleEntryOf(std::uint32_t duty, std::uint32_t width, int entries) {
    if (duty == 0) return 0;
    std::uint32_t steps = Steps(width);
    // A duty beyond the field still reads as engaged.
    if (duty >= steps || entries < 2) return 1;
    auto entry =
        static_cast<int>(Nearest((steps - duty) * static_cast<std::uint32_t>(entries), steps));
    return std::clamp(entry, 1, entries - 1);
}
