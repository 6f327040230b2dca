// The two hand-built instruction loops of a power cycle. The on loop keeps the x87 and SIMD
// units, the load and store units and the branch unit busy at once on operands whose bits
// alternate; the off loop runs one long chain of dependent square roots.
#pragma once

#include <cstdint>

namespace burnix {

// The on loop's working memory, used by nothing else: the array whose 256 KiB window holds the
// operands and the store slots, followed directly by the singles the SIMD registers start from.
struct OnLoopMemory {
    double Array[65536];
    float Singles[8];
};
static_assert(sizeof(OnLoopMemory::Array) == 512 * 1024);

// The first 256 KiB boundary above `array_start`.
constexpr std::uintptr_t WindowBase(std::uintptr_t array_start) {
    return (array_start & ~std::uintptr_t{0x3FFFF}) + 0x40000;
}

// Runs the body `count` times (nothing for a count below 1). Leaves one value on the x87
// stack: the next loop resets the unit.
void RunOnLoop(long count);

// `count` passes of the square-root chain (nothing for a count below 1).
void RunOffLoop(long count);

// What the on loop leaves in its memory, for checks only.
const OnLoopMemory& OnLoopWorkingMemory();

}  // namespace burnix
