// The graph's data from a scripted run: the readings and events a monitor and a workload test
// publish, as a recorder keeps them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sensing/graph_data.h"
#include "sensing/graph_recorder.h"

namespace {

using ::testing::ElementsAre;

// Readings of two processors at `tick` (the recorder's base is tick 1000 at 10:00:00).
Readings At(std::uint64_t tick, std::optional<int> dts0, std::optional<int> dts1, bool tm1 = false,
            std::uint32_t duty0 = 0) {
    // `tm1` applies to processor 1 only and `duty0` to processor 0 only, so each kind of span can
    // be traced to one processor. The zones are the same in every reading.
    Readings r;
    r.tick_ms = tick;
    r.tjmax_c = 100;
    r.processors = {{2000, dts0, false, duty0}, {2000, dts1, tm1, 0}};
    r.zones = {{"\\_TZ.THRM", 45.0, 90.0, 100.0}, {"\\_TZ.THR2", 40.0, 88.0, 98.0}};
    r.selected_zone = 1;
    return r;
}

FeedEvent Event(FeedEventKind kind, std::uint64_t tick, std::string label = {},
                int processor = -1) {
    return {kind, tick, std::move(label), processor, std::nullopt, std::nullopt};
}

// The recorder puts its base tick at this time, so tick 1200 with base 1000 lands at kTen + 200.
constexpr double kTen = 10 * 3600 * 1000.0;  // 10:00:00 in the graph's time

// Gives the first and last x of each unbroken piece. `starts` holds the index of each piece's
// first point, and a piece ends before the next start or at the last point: starts {0, 4} with six
// points give points 0 to 3 and 4 to 5. An empty piece would break the `end - 1` lookup.
std::vector<std::pair<double, double>> Pieces(const GraphCurve& c) {
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
        std::size_t end = i + 1 < c.starts.size() ? c.starts[i + 1] : c.x.size();
        out.emplace_back(c.x[c.starts[i]], c.x[end - 1]);
    }
    return out;
}

TEST(GraphRecorder, AScriptedTestAndMonitorRunGiveTheCurvesSpansAndMarkers) {
    GraphRecorder rec(1000, kTen);
    rec.OnEvent(Event(FeedEventKind::TestStarted, 1000));
    rec.OnEvent(Event(FeedEventKind::LevelStarted, 1100, "60%", -1));
    rec.OnReadings(At(1200, 50, 51));
    rec.OnReadings(At(1300, 60, std::nullopt, true));  // processor 1 past its sensor's range
    rec.OnReadings(At(1400, 70, 71, true, 4));
    rec.OnReadings(At(1500, 72, 73, false, 4));
    rec.OnEvent(Event(FeedEventKind::LevelStopped, 1550, "60%", -1));
    rec.OnEvent(Event(FeedEventKind::ThrottleFound, 1550, "60%", -1));
    rec.OnEvent(Event(FeedEventKind::TestStopped, 1600));
    rec.OnEvent(Event(FeedEventKind::MonitorStarted, 5000));
    rec.OnReadings(At(5000, 40, 41));
    rec.OnReadings(At(5100, 41, 42));
    rec.OnEvent(Event(FeedEventKind::LevelStarted, 5150, "100%", 1));
    rec.OnEvent(Event(FeedEventKind::LevelStopped, 5200, {}, 1));

    rec.Read([](const GraphData& d) {
        EXPECT_EQ(d.samples, 6u);
        EXPECT_EQ(d.first_x, kTen + 100) << "the level started before the first reading";
        // This is the last reading, at tick 5100. The level events at 5150 and 5200 add markers
        // but don't move the end.
        EXPECT_EQ(d.last_x, kTen + 4100);
        EXPECT_EQ(d.tjmax_c, 100);
        ASSERT_EQ(d.dts.size(), 2u);
        EXPECT_THAT(d.dts[0].y, ElementsAre(50, 60, 70, 72, 40, 41));
        EXPECT_THAT(d.dts[1].y, ElementsAre(51, 71, 73, 41, 42)) << "no point without a reading";
        // The runs are not joined.
        EXPECT_THAT(Pieces(d.dts[0]), ElementsAre(std::pair{kTen + 200, kTen + 500},
                                                  std::pair{kTen + 4000, kTen + 4100}));
        // The frequency curve has a point even where the sensor gave none, and its two pieces are
        // the two runs.
        EXPECT_EQ(Pieces(d.mhz[1]).size(), 2u);
        ASSERT_EQ(d.zones.size(), 2u);
        EXPECT_EQ(d.selected_zone, 1);
        EXPECT_EQ(d.zones[1].name, "\\_TZ.THR2");
        EXPECT_EQ(d.zones[1].passive_c, 88.0);
        EXPECT_EQ(d.zones[1].critical_c, 98.0);
        EXPECT_THAT(d.zones[1].temp.y, ElementsAre(40, 40, 40, 40, 40, 40));

        ASSERT_EQ(d.spans.size(), 2u);
        EXPECT_EQ(d.spans[0].kind, SpanKind::ThermalMonitor);
        EXPECT_EQ(d.spans[0].processor, 1);
        EXPECT_EQ(d.spans[0].x0, kTen + 300);
        // The flag is set at 1300 and 1400 and clear at 1500, so the span ends at 500 and not at
        // the last reading that had it.
        EXPECT_EQ(d.spans[0].x1, kTen + 500) << "up to the first reading without it";
        EXPECT_FALSE(d.spans[0].open);
        EXPECT_EQ(d.spans[1].kind, SpanKind::Modulation);
        EXPECT_EQ(d.spans[1].processor, 0);
        EXPECT_EQ(d.spans[1].x0, kTen + 400);
        EXPECT_FALSE(d.spans[1].open) << "the run's end ends it";

        // Only level and throttle events leave markers; the starts and stops of the test and the
        // monitor leave none. Processor -1 is labelled as both processors, and a stop reads "Stop"
        // whatever label its event carried.
        std::vector<std::string> labels;
        for (const auto& m : d.markers) labels.push_back(m.label);
        EXPECT_THAT(labels,
                    ElementsAre("60% [Processors 0+1]", "Stop [Processors 0+1]", "Throttled at 60%",
                                "100% [Processor 1]", "Stop [Processor 1]"));
        EXPECT_EQ(d.markers[2].kind, MarkKind::Throttled);
        EXPECT_EQ(d.markers[2].x, kTen + 550);
    });
}

// The throttle's marker names the mechanism where the machine tells one.
TEST(GraphRecorder, TheThrottledMarkerNamesTheMechanism) {
    struct Case {
        std::optional<ThrottleMechanism> reason;
        const char* label;
    } cases[] = {
        {ThrottleMechanism{"Thermal Monitor", 100.0, 174.5}, "Throttled at TDP% (Thermal Monitor)"},
        {ThrottleMechanism{"passive cooling", 80.0, 60.0}, "Throttled at TDP% (passive cooling)"},
        {ThrottleMechanism{"unknown", std::nullopt, std::nullopt}, "Throttled at TDP%"},
        {ThrottleMechanism{"none", std::nullopt, std::nullopt}, "Throttled at TDP%"},
        {std::nullopt, "Throttled at TDP%"},
    };
    for (const auto& c : cases) {
        GraphRecorder rec(0, 0);
        FeedEvent e = Event(FeedEventKind::ThrottleFound, 10, "TDP%");
        e.reason = c.reason;
        EXPECT_EQ(ThrottledMarkerText(e), c.label);
        rec.OnEvent(e);
        auto labels = rec.Read([](const GraphData& d) {
            std::vector<std::string> out;
            for (const auto& m : d.markers) out.push_back(m.label);
            return out;
        });
        EXPECT_THAT(labels, ElementsAre(c.label));
    }
}

TEST(GraphRecorder, EveryReadingAndEventMovesTheRevision) {
    GraphRecorder rec(0, 0);
    auto r0 = rec.revision();
    rec.OnReadings(At(10, 50, 50));
    auto r1 = rec.revision();
    rec.OnEvent(Event(FeedEventKind::MonitorStopped, 20));
    EXPECT_LT(r0, r1);
    EXPECT_LT(r1, rec.revision());
}

// A machine's played events as the recorder reads them: a count, and those after a count.
struct FakePlayed {
    std::uint32_t count = 0;
    double model_s = 0, acceleration = 1;
    std::vector<platform::sim::PlayedEvent> kept;  // the machine's ring
    int reads = 0;                                 // of the events, not the count

    PlayedEventSource Source() {
        return {[this] { return count; },
                [this](std::uint32_t since) {
                    ++reads;
                    platform::sim::PlayedEvents p{count, model_s, acceleration, {}};
                    for (const auto& e : kept)
                        if (e.number > since) p.events.push_back(e);
                    return std::optional(p);
                }};
    }
    void Play(double at_s, platform::sim::EventProfile::Kind kind, double value) {
        kept.push_back({++count, at_s, kind, value, "as a profile writes it"});
    }
};

std::vector<std::pair<double, std::string>> ScenarioMarks(const GraphRecorder& rec) {
    return rec.Read([](const GraphData& d) {
        std::vector<std::pair<double, std::string>> out;
        for (const GraphMarker& m : d.markers)
            if (m.kind == MarkKind::Scenario) out.emplace_back(m.x - kTen, m.label);
        return out;
    });
}

TEST(GraphRecorder, PlayedEventsAreMarkedAtTheTimeTheirModelTimeStandsFor) {
    using Kind = platform::sim::EventProfile::Kind;
    using Mark = std::pair<double, std::string>;
    FakePlayed machine;
    machine.acceleration = 10;      // model seconds per second
    machine.Play(0, Kind::Fan, 0);  // before the recorder: not the session's
    GraphRecorder rec(1000, kTen, machine.Source());
    machine.model_s = 50;
    rec.OnReadings(At(1000, 50, 50));
    EXPECT_EQ(machine.reads, 0) << "the count did not move: the events are not read";

    machine.Play(30, Kind::Fan, 1);  // the model lagging: not before the poll before
    machine.Play(45, Kind::Ambient, 45);
    machine.Play(48, Kind::Vents, 2.5);
    machine.Play(49, Kind::Power, 0);
    machine.Play(60, Kind::Fan, 0);    // the model's clock is ahead of the poll's: not after it
    rec.OnReadings(At(2000, 50, 50));  // model 50 s: a second later
    EXPECT_EQ(machine.reads, 1);
    rec.OnReadings(At(3000, 50, 50));
    EXPECT_EQ(machine.reads, 1) << "one read per move of the count";
    EXPECT_THAT(ScenarioMarks(rec), ElementsAre(Mark{0, "fan running"},
                                                Mark{500,
                                                     "ambient 45 \xB0"
                                                     "C"},
                                                Mark{800, "vent factor 2.5"},
                                                Mark{900, "on battery"}, Mark{1000, "fan failed"}));

    // Powered on anew: the count went down and counts from 1 again.
    machine.kept.clear();
    machine.count = 0;
    machine.model_s = 2;
    machine.Play(1.5, Kind::Power, 1);
    machine.Play(2, Kind::Fan, 1);
    rec.OnReadings(At(4000, 50, 50));
    auto marks = ScenarioMarks(rec);
    ASSERT_EQ(marks.size(), 7u);
    EXPECT_EQ(marks[5], (Mark{2950, "on AC power"}));
    EXPECT_EQ(marks[6], (Mark{3000, "fan running"}));
}

// What the JSON lines tell of the machine's scripted changes: each one once, in the order they
// played, none of those before the watch began; the events are read only when the count moved.
TEST(PlayedEventWatch, HandsOutEachEventOnceInTheOrderTheyPlayed) {
    using Kind = platform::sim::EventProfile::Kind;
    FakePlayed machine;
    machine.Play(1, Kind::Fan, 0);  // before the run
    PlayedEventWatch watch(machine.Source());
    EXPECT_FALSE(watch.TakeNew());
    EXPECT_EQ(machine.reads, 0) << "the count did not move";

    auto labels = [](const std::optional<platform::sim::PlayedEvents>& p) {
        std::vector<std::string> out;
        if (p)
            for (const auto& e : p->events) out.push_back(PlayedEventLabel(e));
        return out;
    };
    machine.Play(2, Kind::Ambient, 45);
    machine.Play(3, Kind::Power, 0);
    EXPECT_THAT(labels(watch.TakeNew()), ElementsAre("ambient 45 \xB0"
                                                     "C",
                                                     "on battery"));
    EXPECT_FALSE(watch.TakeNew()) << "each once";
    machine.Play(4, Kind::Vents, 2.5);
    EXPECT_THAT(labels(watch.TakeNew()), ElementsAre("vent factor 2.5"));
    EXPECT_EQ(machine.reads, 2);

    // Powered on anew: the count went down and counts from 1 again.
    machine.kept.clear();
    machine.count = 0;
    machine.Play(0.5, Kind::Fan, 1);
    EXPECT_THAT(labels(watch.TakeNew()), ElementsAre("fan running"));
}

// Readings come at x = 0, 1000, ... 9000 with temperatures 40 to 49. The break before the seventh
// makes pieces of six and four points, and processor 1's thermal monitor flag is set from x = 2000
// on.
TEST(GraphData, ForgettingTheOldestKeepsThePiecesAndTheOpenSpans) {
    GraphData d;
    for (int i = 0; i < 10; ++i) {
        if (i == 6) BreakCurves(d);
        Readings r = At(0, 40 + i, std::nullopt, i >= 2);
        AddReadings(d, i * 1000.0, r);
    }
    AddMarker(d, 500, MarkKind::LevelStarted, "old");
    AddMarker(d, 8500, MarkKind::LevelStarted, "new");
    // The point at exactly 4000 is kept. Four points go, so the second piece's start must move
    // from index 6 to 2 for the pieces to stay right.
    ForgetBefore(d, 4000);
    EXPECT_THAT(d.dts[0].y, ElementsAre(44, 45, 46, 47, 48, 49));
    EXPECT_THAT(Pieces(d.dts[0]),
                ElementsAre(std::pair{4000.0, 5000.0}, std::pair{6000.0, 9000.0}));
    ASSERT_EQ(d.markers.size(), 1u);
    EXPECT_EQ(d.markers[0].label, "new");
    EXPECT_EQ(d.first_x, 4000);
    // A span reaching past the cut stays whole; the one since the break is still open.
    ASSERT_EQ(d.spans.size(), 2u);
    // The break closed this span, but it reaches past 4000 and so keeps its start at 2000, before
    // any point that is left.
    EXPECT_EQ(d.spans[0].x0, 2000);
    EXPECT_TRUE(d.spans[1].open);
    // A cut beyond the last point must empty `starts` as well, or its indexes would refer to
    // points that are gone.
    ForgetBefore(d, 20000);
    EXPECT_TRUE(d.dts[0].x.empty());
    EXPECT_TRUE(d.dts[0].starts.empty());
}

TEST(GraphCurve, ACoarseCopyKeepsEachBucketsLowestAndHighestInTheOrderTheyCame) {
    GraphCurve c;
    const GraphKeep all;
    // Bucket 0 of a second: 5, 9, 1, 5 -> 9 then 1; bucket 1 flat -> one point.
    for (auto [x, y] : {std::pair{0.0, 5.0},
                        {100.0, 9.0},
                        {200.0, 1.0},
                        {300.0, 5.0},
                        {1000.0, 3.0},
                        {1500.0, 3.0}})
        AddCurvePoint(c, x, y, all);
    const CoarsePoints& second = c.coarse[0];
    EXPECT_THAT(second.x, ElementsAre(100.0, 200.0, 1000.0));
    EXPECT_THAT(second.y, ElementsAre(9, 1, 3));
    EXPECT_THAT(c.coarse[1].y, ElementsAre(9, 1)) << "one bucket of ten seconds";
    EXPECT_EQ(c.low, 1);
    EXPECT_EQ(c.high, 9);
    // A gap between runs longer than a bucket is a gap there too; a shorter one is not.
    c.broken = true;
    AddCurvePoint(c, 1700, 4, all);
    c.broken = true;
    AddCurvePoint(c, 5000, 6, all);
    EXPECT_THAT(second.starts, ElementsAre(0u, 4u));
    EXPECT_THAT(second.x, ElementsAre(100.0, 200.0, 1000.0, 1700.0, 5000.0));
    EXPECT_THAT(c.starts, ElementsAre(0u, 6u, 7u)) << "every reading keeps every gap";
}

TEST(GraphRecorder, ADayOfPollsIsKeptAtBoundedSizeWithItsPeaks) {
    GraphRecorder rec(0, 0);
    const int hour = 36000;  // polls at 100 ms
    const int last = 26 * hour;
    for (int i = 0; i <= last; ++i) {
        Readings r;
        r.tick_ms = static_cast<std::uint64_t>(i) * 100;
        int peak = i == hour / 2 ? 50 : i == 12 * hour ? 55 : 0;
        r.processors = {{2000, 40 + i % 10 + peak, false, 0}};
        rec.OnReadings(r);
    }
    rec.Read([&](const GraphData& d) {
        const GraphCurve& c = d.dts[0];
        const double newest = last * 100.0;
        auto held = [&](const CurvePoints& p) { return newest - p.x.front(); };
        EXPECT_GE(held(c), GraphSessionKeep.every_ms);
        EXPECT_LE(held(c), GraphSessionKeep.every_ms * 17 / 16);
        EXPECT_LE(c.kept_from, newest - GraphSessionKeep.every_ms) << "how far back it reaches";
        EXPECT_GE(c.kept_from, newest - GraphSessionKeep.every_ms * 17 / 16);
        EXPECT_LE(held(c.coarse[0]), GraphSessionKeep.coarse_ms[0] * 17 / 16);
        EXPECT_LE(c.coarse[0].x.size(), 2 * 7650u) << "two hours and a bit of 1 s buckets";
        EXPECT_LE(held(c.coarse[1]), GraphKeepMs * 1.05);
        EXPECT_GE(held(c.coarse[1]), GraphKeepMs);
        EXPECT_LE(c.coarse[1].x.size(), 2 * 9080u) << "a day and a bit of 10 s buckets";
        // The peak at half past midnight went with the day; the one at noon stays.
        EXPECT_EQ(*std::max_element(c.coarse[1].y.begin(), c.coarse[1].y.end()), 95);
        EXPECT_EQ(c.high, 95);
        EXPECT_EQ(c.low, 40);
    });
}

}  // namespace
