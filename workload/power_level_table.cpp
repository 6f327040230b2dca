/*
 * Keeps the calibrated rows, finds one by exact key and turns its percentage into the pass counts
 * of one cycle.
 */
#include "workload/power_level_table.h"

namespace burnix {

const PowerLevel PowerLevelTable[kPowerLevelCount] = {
    {50, 26.1}, {55, 33.1}, {60, 40.2}, {65, 47.2}, {70, 54.3}, {74, 59.9},
    {75, 61.3}, {80, 68.4}, {85, 75.4}, {90, 82.5}, {95, 89.5}, {100, 100.0},
};

const PowerLevel* FindPowerLevel(std::int32_t level_key) {
    for (const PowerLevel& row : PowerLevelTable)
        if (row.LevelKey == level_key) return &row;
    return nullptr;
}

LoopCounts ComputeLoopCounts(double on_percentage) {
    // The last row's 100.0 gives 100000 on passes and 0 off passes.
    double f = on_percentage * 0.01;
    return {static_cast<long>(f * 100000.0), static_cast<long>((1 - f) * kOffLoopScale)};
}

}  // namespace burnix
