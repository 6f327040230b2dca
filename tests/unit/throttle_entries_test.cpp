// The modulation combo entries and the levels they engage through fields of each width.
#include <gtest/gtest.h>

#include "sensing/throttle_entries.h"

namespace {

struct ListOnField {
    int entries;
    std::uint32_t width;
    const char* what;
};

// Each entry engages exactly the share its label says, and reads back as itself.
TEST(ThrottleEntries, EveryEntryEngagesItsShareAndReadsBackAsItself) {
    const ListOnField cases[] = {
        {8, 3, "eighths on a 3-bit field"},
        {4, 2, "quarters on the chipset's 2-bit field"},
        {4, 3, "quarters on the processor's 3-bit field"},
        {8, 4, "eighths on a 4-bit field"},
    };
    for (const auto& c : cases) {
        std::uint32_t steps = 1u << c.width;
        EXPECT_EQ(ThrottleLevelOf(0, c.entries, c.width), 0u) << c.what;
        EXPECT_EQ(ThrottleEntryOf(0, c.width, c.entries), 0) << c.what;
        for (int entry = 1; entry < c.entries; ++entry) {
            std::uint32_t level = ThrottleLevelOf(entry, c.entries, c.width);
            std::uint32_t duty = steps - level;  // the clock runs duty / steps of the time
            EXPECT_EQ(level * static_cast<std::uint32_t>(c.entries), entry * steps)
                << c.what << ", entry " << entry << ": stopped level / steps = entry / entries";
            EXPECT_EQ(ThrottleEntryOf(duty, c.width, c.entries), entry)
                << c.what << ", duty " << duty;
        }
    }
}

TEST(ThrottleEntries, TheSameLevelsAsTheirIndexWhereListAndFieldAgree) {
    for (int entry = 0; entry < 8; ++entry)
        EXPECT_EQ(ThrottleLevelOf(entry, 8, 3), static_cast<std::uint32_t>(entry));
    for (int entry = 0; entry < 4; ++entry)
        EXPECT_EQ(ThrottleLevelOf(entry, 4, 2), static_cast<std::uint32_t>(entry));
    EXPECT_EQ(ThrottleEntryOf(7, 3, 8), 1) << "12.5%";
    EXPECT_EQ(ThrottleEntryOf(1, 2, 4), 3) << "75%";
}

TEST(ThrottleEntries, ADutyOffTheListShowsTheNearestEngagedEntry) {
    struct Case {
        std::uint32_t duty, width;
        int entries, entry;
    } cases[] = {
        {5, 3, 4, 2},    // 37.5% stopped, between 25% and 50%: the stronger
        {3, 3, 4, 3},    // 62.5%: 75%
        {7, 3, 4, 1},    // 12.5%: 25%, not 0%
        {1, 3, 4, 3},    // 87.5%: 75%, the strongest entry
        {3, 2, 8, 2},    // 25% on a 2-bit field in the eighths
        {300, 9, 8, 1},  // beyond the levels sent: still engaged
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrottleEntryOf(c.duty, c.width, c.entries), c.entry)
            << "duty " << c.duty << " of " << c.width << " bits";
}

TEST(ThrottleEntries, AFieldTooNarrowForTheListStillEngagesEveryEntry) {
    EXPECT_EQ(ThrottleLevelOf(1, 8, 2), 1u) << "12.5% on quarters: the weakest, not off";
    EXPECT_EQ(ThrottleLevelOf(7, 8, 2), 3u) << "87.5% on quarters: the strongest";
    EXPECT_EQ(ThrottleLevelOf(3, 8, 0), 3u) << "no field: the entry as it is";
}

}  // namespace
