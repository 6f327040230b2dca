// What the console test tells a person watching it: the plan before it starts, and a progress
// line redrawn in place on a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TestPlan {
    std::size_t levels = 0, columns = 0;  // the levels ticked, in how many processor columns
    std::string column_names;             // "0, 1, dual"
    std::uint32_t interval_s = 0;         // each level's interval
    bool idle_between = false;            // an idle interval before each level but the first
    bool cycle = false;                   // the sequence repeats until stopped
    std::string level_names;              // "TDP%, 50%", in the level table's order; may be empty
    std::uint64_t TotalSeconds() const;   // one pass
};

// "Plan: 3 levels (TDP%, 50%, 55%, in the level table's order) x 2 processor columns (0, dual),
// 30 s each: 6 intervals, 3 min 0 s in all; ..."
std::string PlanText(const TestPlan& plan);

// "1 h 2 min 5 s", "3 min 0 s", "42 s".
std::string DurationText(std::uint64_t seconds);

struct TestProgress {
    std::size_t level = 0;  // the level running, from 1; 0 before the first
    std::uint64_t elapsed_s = 0;
    std::optional<int> hottest_c;  // the hottest sensor of the last poll
};

// "level 2 of 6, 1 min 5 s elapsed, about 1 min 55 s left, hottest 71 °C" (system text).
std::string ProgressText(const TestPlan& plan, const TestProgress& progress);
