// The calibrated power levels: each level key fixes the share of a cycle spent in the on loop,
// and from it how many passes of the on loop and of the off loop one cycle runs.
#pragma once

#include <bit>
#include <cstdint>

namespace burnix {

struct PowerLevel {
    std::int32_t LevelKey;
    double OnPercentage;
};

inline constexpr int kPowerLevelCount = 12;
extern const PowerLevel PowerLevelTable[kPowerLevelCount];

// The first row with exactly this key; null when there is none.
const PowerLevel* FindPowerLevel(std::int32_t level_key);

// The off loop's scale is the double just below 1200, not 1200: kept bit for bit as the levels
// were calibrated with it.
inline constexpr double kOffLoopScale = 1199.9999999999998;
static_assert(std::bit_cast<std::uint64_t>(kOffLoopScale) == 0x4092BFFFFFFFFFFFull);

struct LoopCounts {
    long OnLoops;
    long OffLoops;
};

// In double precision, truncated toward zero.
LoopCounts ComputeLoopCounts(double on_percentage);

}  // namespace burnix
