// The console program's verdict lines, from a test's readings and events as the feed gives them.
#include "app/cli_verdict.h"

#include <gtest/gtest.h>

// This file is the system's own text: "\xB0" is the degree sign.

namespace {

FeedEvent Event(FeedEventKind kind, std::uint64_t tick, std::optional<double> machine_s,
                std::string label = {}, int processor = -1) {
    return {kind, tick, std::move(label), processor, machine_s, std::nullopt};
}

Readings Poll(std::uint64_t tick, std::vector<FeedProcessor> processors) {
    Readings r;
    r.tick_ms = tick;
    r.processors = std::move(processors);
    return r;
}

TEST(CliVerdict, TheLinesSayHeldOrThrottledAfterHowLongHowHotHowSlowAndWhy) {
    struct Case {
        LevelVerdict verdict;
        const char* line;
    } cases[] = {
        {{"TDP%", -1, true, 0, 9.1, 174.5, 100, 1000u, "Thermal Monitor"},
         "verdict: TDP% [Processors 0+1] throttled after 9.1 s (model 174.5 s): highest 100\xB0"
         "C, lowest 1000 MHz, Thermal Monitor"},
        {{"50%", 0, false, 0, 30.0, 300.0, 71, 2000u, "none"},
         "verdict: 50% [Processor 0] held for 30.0 s (model 300.0 s): highest 71\xB0"
         "C, lowest 2000 MHz"},
        // A machine without a clock of its own, a sensor beyond its range, nothing read.
        {{"60%", 1, true, 0, 2.0, std::nullopt, std::nullopt, std::nullopt, "unknown"},
         "verdict: 60% [Processor 1] throttled after 2.0 s: highest unknown, lowest unknown, "
         "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatVerdict(c.verdict), c.line);

    LevelVerdict held{"50%", -1, false, 0, 30.0, 300.0, 71, 2000u, "none"};
    LevelVerdict throttled{"TDP%", 0, true, 0, 9.1, 174.5, 100, 1000u, "passive cooling"};
    EXPECT_EQ(FormatFinalVerdict({held, throttled}),
              "verdict: first throttled at TDP% [Processor 0]");
    EXPECT_EQ(FormatFinalVerdict({held, held}), "verdict: no level throttled (2 held)");
}

TEST(CliVerdict, ALevelThatHeldAndOneThatThrottled) {
    VerdictRecorder r;
    r.OnEvent(Event(FeedEventKind::TestStarted, 0, 10.0));
    // 50% on both: the first poll still reads the idle speed; none is a fall.
    r.OnEvent(Event(FeedEventKind::LevelStarted, 1000, 20.0, "50%", -1));
    r.OnReadings(Poll(1500, {{1000, 50, false, 0}, {1000, 49, false, 0}}));
    r.OnReadings(Poll(3000, {{2000, 60, false, 0}, {2000, 61, false, 0}}));
    r.OnReadings(Poll(5000, {{1980, 66, false, 0}, {2000, 64, false, 0}}));
    r.OnEvent(Event(FeedEventKind::LevelStopped, 31000, 320.0, "50%", -1));
    // TDP% on processor 0: its Thermal Monitor at the second poll; processor 1 idles and is
    // not the level's.
    r.OnEvent(Event(FeedEventKind::LevelStarted, 31000, 320.0, "TDP%", 0));
    r.OnReadings(Poll(32000, {{2000, 90, false, 0}, {1000, 40, false, 0}}));
    r.OnReadings(Poll(40100, {{1000, 100, true, 0}, {1000, 101, false, 0}}));
    r.OnReadings(Poll(45000, {{1200, 99, true, 0}, {1000, 40, false, 0}}));
    EXPECT_EQ(r.Levels().size(), 1u) << "the running level has no verdict yet";
    r.OnEvent(Event(FeedEventKind::LevelStopped, 61000, 620.0, "TDP%", 0));
    FeedEvent found = Event(FeedEventKind::ThrottleFound, 61000, 620.0, "TDP%", 0);
    found.reason = ThrottleMechanism{"Thermal Monitor", 100.0, 494.5};
    r.OnEvent(found);
    r.OnEvent(Event(FeedEventKind::TestStopped, 61000, 620.0));

    auto levels = r.Levels();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(FormatVerdict(levels[0]),
              "verdict: 50% [Processors 0+1] held for 30.0 s (model 300.0 s): highest 66\xB0"
              "C, lowest 1980 MHz");
    EXPECT_EQ(FormatVerdict(levels[1]),
              "verdict: TDP% [Processor 0] throttled after 9.1 s (model 174.5 s): highest 100\xB0"
              "C, lowest 1000 MHz, Thermal Monitor");
    EXPECT_EQ(levels[1].end_ms, 61000u);
    EXPECT_EQ(FormatFinalVerdict(levels), "verdict: first throttled at TDP% [Processor 0]");
}

// Without a poll that read it slowed, the throttle is as late as the level's judgement; a
// mechanism from before the level gives no model time; a level stopped midway has no verdict.
TEST(CliVerdict, WhatIsNotKnownIsNotMadeUp) {
    VerdictRecorder r;
    r.OnEvent(Event(FeedEventKind::LevelStarted, 0, 100.0, "TDP%", -1));
    r.OnReadings(Poll(500, {{2000, 70, false, 0}, {2000, 70, false, 0}}));
    r.OnEvent(Event(FeedEventKind::LevelStopped, 30000, 400.0, "TDP%", -1));
    FeedEvent found = Event(FeedEventKind::ThrottleFound, 30000, 400.0, "TDP%", -1);
    found.reason = ThrottleMechanism{"forced throttle", 45.0, 50.0};
    r.OnEvent(found);
    r.OnEvent(Event(FeedEventKind::LevelStarted, 30000, 400.0, "50%", -1));
    r.OnReadings(Poll(31000, {{2000, 70, false, 0}, {2000, 70, false, 0}}));
    r.OnEvent(Event(FeedEventKind::TestStopped, 32000, 420.0));
    auto levels = r.Levels();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(FormatVerdict(levels[0]),
              "verdict: TDP% [Processors 0+1] throttled after 30.0 s (model 300.0 s): highest "
              "70\xB0"
              "C, lowest 2000 MHz, forced throttle");
}

// A cycling test runs until it is stopped: its verdicts stay bounded, the first throttle kept.
TEST(CliVerdict, ACyclingTestKeepsTheLatestLevelsAndItsFirstThrottle) {
    VerdictRecorder r;
    const std::size_t levels = VerdictRecorder::KeptLevels * 3;
    for (std::size_t k = 0; k < levels; ++k) {
        std::uint64_t at = k * 1000;
        std::string name = k % 2 ? "55%" : "50%";
        r.OnEvent(Event(FeedEventKind::LevelStarted, at, std::nullopt, name, 0));
        r.OnEvent(Event(FeedEventKind::LevelStopped, at + 900, std::nullopt, name, 0));
        if (k == 3) r.OnEvent(Event(FeedEventKind::ThrottleFound, at + 900, std::nullopt, name, 0));
    }
    r.OnEvent(Event(FeedEventKind::TestStopped, levels * 1000, std::nullopt));
    auto kept = r.Levels();
    ASSERT_EQ(kept.size(), VerdictRecorder::KeptLevels + 1);
    EXPECT_TRUE(kept.front().throttled);
    EXPECT_EQ(kept.front().end_ms, 3900u);
    EXPECT_EQ(kept.back().end_ms, (levels - 1) * 1000 + 900);
    EXPECT_EQ(FormatFinalVerdict(kept), "verdict: first throttled at 55% [Processor 0]");
}

}  // namespace
