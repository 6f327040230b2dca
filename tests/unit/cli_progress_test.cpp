// What the console test tells a person before and while it runs.
#include "app/cli_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(CliProgress, DurationsInWords) {
    EXPECT_EQ(DurationText(0), "0 s");
    EXPECT_EQ(DurationText(42), "42 s");
    EXPECT_EQ(DurationText(180), "3 min 0 s");
    EXPECT_EQ(DurationText(3725), "1 h 2 min 5 s");
    EXPECT_EQ(DurationText(64800), "18 h 0 min 0 s");
}

TEST(CliProgress, ThePlanCountsLevelsColumnsAndTheirIntervals) {
    struct Case {
        TestPlan plan;
        const char* text;
    } cases[] = {
        {{12, 3, "0, 1, dual", 1800, false, false, ""},
         "Plan: 12 levels x 3 processor columns (0, 1, dual), 1800 s each: 36 intervals, "
         "18 h 0 min 0 s in all; a level that throttles ends the test sooner"},
        {{1, 1, "dual", 30, false, false, ""},
         "Plan: 1 level x 1 processor column (dual), 30 s each: 1 interval, 30 s in all; a level "
         "that throttles ends the test sooner"},
        {{2, 1, "0", 10, true, false, ""},
         "Plan: 2 levels x 1 processor column (0), 10 s each: 2 intervals and 1 idle interval, "
         "30 s in all; a level that throttles ends the test sooner"},
        {{2, 2, "0, 1", 10, false, true, ""},
         "Plan: 2 levels x 2 processor columns (0, 1), 10 s each: 4 intervals, 40 s a pass, "
         "repeated until stopped; a level that throttles ends the test sooner"},
        // The levels by name, in the order the test walks the level table.
        {{2, 1, "dual", 30, false, false, "TDP%, 50%"},
         "Plan: 2 levels (TDP%, 50%, in the level table's order) x 1 processor column (dual), "
         "30 s each: 2 intervals, 1 min 0 s in all; a level that throttles ends the test sooner"},
        {{1, 1, "dual", 30, false, false, "TDP%"},
         "Plan: 1 level (TDP%) x 1 processor column (dual), 30 s each: 1 interval, 30 s in all; "
         "a level that throttles ends the test sooner"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlanText(c.plan), c.text);
}

TEST(CliProgress, TheProgressLineSaysWhereTheTestIsAndTheHottestReading) {
    TestPlan plan{2, 2, "0, 1", 30, false, false, ""};
    struct Case {
        TestProgress progress;
        const char* text;
    } cases[] = {
        {{0, 0, std::nullopt}, "level 1 of 4, 0 s elapsed, about 2 min 0 s left"},
        {{2, 45, 71},
         "level 2 of 4, 45 s elapsed, about 1 min 15 s left, hottest 71 \xB0"
         "C"},
        {{4, 130, 99},
         "level 4 of 4, 2 min 10 s elapsed, about 0 s left, hottest 99 \xB0"
         "C"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressText(plan, c.progress), c.text);

    TestPlan cycling{2, 1, "dual", 30, false, true, ""};
    EXPECT_EQ(ProgressText(cycling, {3, 70, std::nullopt}),
              "level 1 of 2, 1 min 10 s elapsed, about 50 s left of this pass");
}

}  // namespace
