// The level table and the loop counts it gives.
#include "workload/power_level_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

using burnix::ComputeLoopCounts;
using burnix::FindPowerLevel;
using burnix::PowerLevelTable;

struct Row {
    std::int32_t key;
    double on_percentage;
    long on_loops, off_loops;
};

const Row kRows[] = {
    {50, 26.1, 26100, 886}, {55, 33.1, 33100, 802}, {60, 40.2, 40200, 717}, {65, 47.2, 47200, 633},
    {70, 54.3, 54300, 548}, {74, 59.9, 59900, 481}, {75, 61.3, 61300, 464}, {80, 68.4, 68400, 379},
    {85, 75.4, 75400, 295}, {90, 82.5, 82500, 209}, {95, 89.5, 89500, 125}, {100, 100.0, 100000, 0},
};

TEST(PowerLevelTable, HoldsTheTwelveLevelsInSearchOrder) {
    ASSERT_EQ(std::size(PowerLevelTable), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        EXPECT_EQ(PowerLevelTable[i].LevelKey, kRows[i].key) << "row " << i;
        EXPECT_EQ(PowerLevelTable[i].OnPercentage, kRows[i].on_percentage) << "row " << i;
    }
}

TEST(PowerLevelTable, EveryKeyFindsItsOwnRow) {
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        EXPECT_EQ(FindPowerLevel(kRows[i].key), &PowerLevelTable[i]) << kRows[i].key;
}

TEST(PowerLevelTable, KeysBesideTheTableFindNothing) {
    for (std::int32_t key : {0, 1, 49, 51, 73, 76, 99, 101, -50, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(FindPowerLevel(key), nullptr) << key;
}

TEST(PowerLevelTable, LoopCountsOfEveryLevel) {
    for (const Row& row : kRows) {
        auto counts = ComputeLoopCounts(row.on_percentage);
        EXPECT_EQ(counts.OnLoops, row.on_loops) << row.key;
        EXPECT_EQ(counts.OffLoops, row.off_loops) << row.key;
    }
}

TEST(PowerLevelTable, OffLoopScaleIsTheDoubleJustBelow1200) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(burnix::kOffLoopScale), 0x4092BFFFFFFFFFFFull);
    EXPECT_LT(burnix::kOffLoopScale, 1200.0);
}

// Truncation toward zero; where 1200 would give a whole number the scale just below it gives
// one less.
TEST(PowerLevelTable, LoopCountsTruncateTowardZero) {
    EXPECT_EQ(ComputeLoopCounts(0.0).OnLoops, 0);
    EXPECT_EQ(ComputeLoopCounts(0.0).OffLoops, 1199);  // 1200 with a scale of 1200
    EXPECT_EQ(ComputeLoopCounts(50.0).OffLoops, 599);  // 600 with a scale of 1200
    EXPECT_EQ(ComputeLoopCounts(99.999).OnLoops, 99999);
}

}  // namespace
