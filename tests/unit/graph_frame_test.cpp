// What the graph draws of its data: the stretch of time, the thinned curves, the lines, spans and
// markers in view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sensing/graph_frame.h"

namespace {

using platform::ui::ChartAxis;
using platform::ui::ChartFrame;
using platform::ui::ChartPoint;
using ::testing::ElementsAre;

Readings Poll(int dts, std::uint32_t mhz, bool tm0 = false) {
    Readings r;
    r.tjmax_c = 100;
    r.processors = {{mhz, dts, tm0, 0}, {mhz, dts + 1, false, 0}};
    r.zones = {{"\\_TZ.THRM", 40.0, 90.0, 100.0}};
    r.selected_zone = 0;
    return r;
}

// An hour of polls every 100 ms on two processors, one spike in the middle.
GraphData Hour() {
    GraphData d;
    for (int i = 0; i < 36000; ++i) {
        int dts = 50 + (i % 20) + (i == 18000 ? 40 : 0);
        AddReadings(d, i * 100.0, Poll(dts, 2000));
    }
    return d;
}

const platform::ui::ChartCurve* Curve(const ChartFrame& f, const std::string& name) {
    auto it = std::find_if(f.curves.begin(), f.curves.end(),
                           [&](const auto& c) { return c.name == name; });
    return it == f.curves.end() ? nullptr : &*it;
}

std::vector<std::string> Labels(const ChartFrame& f) {
    std::vector<std::string> out;
    for (const auto& l : f.levels) out.push_back(l.label);
    return out;
}

TEST(GraphFrame, AnHourIsThinnedToTwoPointsAColumnKeepingItsPeaks) {
    GraphData d = Hour();
    ChartFrame f = BuildGraphFrame(d, {60 * 60000.0, std::nullopt}, 600);
    const auto* dts = Curve(f, "DTS 0");
    ASSERT_NE(dts, nullptr);
    ASSERT_EQ(dts->pieces.size(), 1u);
    const auto& points = dts->pieces[0];
    // Two a column, the columns lying at multiples of their width: one more may be cut.
    EXPECT_LE(points.size(), 2u * 601 + 2);
    EXPECT_GT(points.size(), 600u);
    auto [low, high] =
        std::minmax_element(points.begin(), points.end(),
                            [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
    EXPECT_EQ(high->y, 90 + 18000 % 20) << "the spike survives";
    EXPECT_EQ(high->x, 1800000.0);
    EXPECT_EQ(low->y, 50);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; }));
}

TEST(GraphFrame, OlderStretchesAreDrawnFromCoarserCopiesWithTheirPeaks) {
    GraphData d;
    d.keep = {10 * 60000.0, {2 * 3600000.0, kKeepAll}};
    const int spike = 18000 + 7;  // half an hour in
    for (int i = 0; i < 3 * 36000; ++i)
        AddReadings(d, i * 100.0, Poll(50 + (i % 20) + (i == spike ? 40 : 0), 2000));
    auto points = [](const ChartFrame& f) {
        std::vector<ChartPoint> out;
        for (const auto& piece : Curve(f, "DTS 0")->pieces)
            out.insert(out.end(), piece.begin(), piece.end());
        return out;
    };
    // The newest minute: every reading, and the one before that enters the plot.
    EXPECT_EQ(points(BuildGraphFrame(d, {60000.0, std::nullopt}, 760)).size(), 602u);
    // A minute of half an hour in: only the ten-second buckets still hold it, spike and all.
    auto old = points(BuildGraphFrame(d, {60000.0, spike * 100.0 + 30000}, 760));
    EXPECT_LE(old.size(), 2u * 7 + 2);
    EXPECT_GE(old.size(), 6u);
    EXPECT_TRUE(std::any_of(old.begin(), old.end(), [](const ChartPoint& p) { return p.y == 97; }));
    // The last hour: seconds are fine enough for its columns of almost five seconds.
    auto hour = points(BuildGraphFrame(d, {3600000.0, std::nullopt}, 760));
    EXPECT_LE(hour.size(), 2u * 761 + 2);
    EXPECT_GT(hour.size(), 760u);
}

TEST(GraphFrame, TheStretchFollowsTheNewestReadingOrStaysWhereItWasPaused) {
    GraphData d = Hour();
    ChartFrame live = BuildGraphFrame(d, {60000.0, std::nullopt}, 400);
    EXPECT_EQ(live.x_max, 3599900.0);
    EXPECT_EQ(live.x_min, 3599900.0 - 60000.0);
    ChartFrame paused = BuildGraphFrame(d, {60000.0, 1200000.0}, 400);
    EXPECT_EQ(paused.x_max, 1200000.0);
    const auto& piece = Curve(paused, "DTS 1")->pieces.at(0);
    // A minute at 100 ms is 600 points, fewer than two a column: all of them, and the one
    // either side that enters the plot.
    EXPECT_EQ(piece.size(), 603u);
    EXPECT_EQ(piece.front().x, 1200000.0 - 60000.0 - 100.0);
    EXPECT_EQ(piece.back().x, 1200100.0);
    // Less than a window of readings: the newest is at the right edge from the first one on, and
    // the view scrolls with each one.
    GraphData young;
    AddReadings(young, 5000, Poll(50, 2000));
    ChartFrame f = BuildGraphFrame(young, {60000.0, std::nullopt}, 400);
    EXPECT_EQ(f.x_min, 5000 - 60000);
    EXPECT_EQ(f.x_max, 5000);
    AddReadings(young, 5500, Poll(51, 2000));
    f = BuildGraphFrame(young, {60000.0, std::nullopt}, 400);
    EXPECT_EQ(f.x_max, 5500) << "scrolled by the new reading";
    EXPECT_EQ(f.x_min, 5500 - 60000);
    ASSERT_EQ(Curve(f, "DTS 0")->pieces.at(0).size(), 2u);
    EXPECT_EQ(Curve(f, "DTS 0")->pieces[0].back().x, f.x_max) << "the newest at the right edge";
    // A marker after the last reading (a level that just started) is in the view too.
    AddMarker(young, 6000, MarkKind::LevelStarted, "TDP% [Processor 0]");
    EXPECT_EQ(BuildGraphFrame(young, {60000.0, std::nullopt}, 400).x_max, 6000);
}

// A whole log from its first mark to its last: a level marked just before the first reading and
// a stop just after the last one are both in it.
TEST(GraphFrame, AWholeLogShowsTheMarksBeforeItsFirstAndAfterItsLastReading) {
    GraphData d;
    AddMarker(d, 9990, MarkKind::LevelStarted, "TDP% [Processor 0]");
    for (int i = 0; i < 50; ++i) AddReadings(d, 10000 + i * 100.0, Poll(50 + i, 2000));
    AddMarker(d, 14905, MarkKind::LevelStopped, "Test stopped");
    ChartFrame f = BuildGraphFrame(d, WholeLogView(d), 400);
    EXPECT_EQ(f.x_min, 9990);
    EXPECT_EQ(f.x_max, 14905);
    EXPECT_EQ(f.markers.size(), 2u);
}

TEST(GraphFrame, CurvesAxesLevelsSpansAndMarkersOfTheView) {
    GraphData d;
    for (int i = 0; i < 50; ++i)
        AddReadings(d, i * 1000.0, Poll(60 + i, 1000 + 20 * i, i >= 40 && i < 45));
    AddMarker(d, 10000, MarkKind::LevelStarted, "60% [Processor 0]");
    AddMarker(d, 45000, MarkKind::Throttled, "Throttled at 60%");
    ChartFrame f = BuildGraphFrame(d, {60000.0, 49000.0}, 300);
    std::vector<std::string> names;
    for (const auto& c : f.curves) names.push_back(c.name);
    EXPECT_THAT(names, ElementsAre("DTS 0", "DTS 1", "\\_TZ.THRM", "MHz 0", "MHz 1"));
    EXPECT_EQ(Curve(f, "MHz 0")->axis, ChartAxis::Right);
    EXPECT_TRUE(Curve(f, "MHz 0")->dashed);
    EXPECT_EQ(Curve(f, "DTS 0")->axis, ChartAxis::Left);
    // TjMax and the critical trip point at one temperature share their line.
    EXPECT_THAT(Labels(f), ElementsAre("TjMax 100\xB0"
                                       "C, CRT 100\xB0"
                                       "C",
                                       "PSV 90\xB0"
                                       "C"));
    EXPECT_EQ(f.left.title,
              "\xB0"
              "C");
    EXPECT_EQ(f.left.min, 20);
    EXPECT_EQ(f.left.max, 120) << "the hottest reading, 110, and some room";
    EXPECT_EQ(f.right.max, 2500);
    ASSERT_EQ(f.spans.size(), 1u);
    EXPECT_EQ(f.spans[0].x0, 40000);
    EXPECT_EQ(f.spans[0].x1, 45000);
    EXPECT_EQ(f.spans[0].label, "TM 0");
    EXPECT_EQ(f.lanes, 1);
    ASSERT_EQ(f.markers.size(), 2u);
    EXPECT_EQ(f.markers[1].label, "Throttled at 60%");
    EXPECT_TRUE(f.note.empty());
    // Scrolled to before the span and the markers: none of them drawn, the lane kept.
    ChartFrame early = BuildGraphFrame(d, {5000.0, 6000.0}, 300);
    EXPECT_TRUE(early.spans.empty());
    EXPECT_TRUE(early.markers.empty());
    EXPECT_EQ(early.lanes, 1);
    EXPECT_EQ(early.label_rows, f.label_rows) << "the markers' rows kept too";
    EXPECT_GT(f.label_rows, 0);
}

// Which hue a colour has, in sixths of the circle (-1 for a grey).
int Hue(platform::ui::ChartColour c) {
    int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    if (hi == lo) return -1;
    double h = hi == c.r   ? std::fmod((c.g - c.b) / double(hi - lo) + 6, 6)
               : hi == c.g ? (c.b - c.r) / double(hi - lo) + 2
                           : (c.r - c.g) / double(hi - lo) + 4;
    return static_cast<int>(std::lround(h * 10));
}

TEST(GraphFrame, AProcessorHasOneHueAndTheThresholdsAreGrey) {
    GraphData d;
    Readings r = Poll(50, 2000);
    r.processors.resize(4, r.processors[0]);
    AddReadings(d, 0, r);
    AddReadings(d, 1000, r);
    ChartFrame f = BuildGraphFrame(d, {60000.0, std::nullopt}, 300);
    std::vector<int> hues;
    for (int p = 0; p < 4; ++p) {
        auto dts = Curve(f, "DTS " + std::to_string(p))->colour;
        auto mhz = Curve(f, "MHz " + std::to_string(p))->colour;
        EXPECT_EQ(Hue(dts), Hue(mhz)) << "processor " << p;
        EXPECT_NE(dts, mhz) << "the frequency in a lighter shade";
        EXPECT_NE(Hue(dts), -1);
        hues.push_back(Hue(dts));
    }
    std::sort(hues.begin(), hues.end());
    EXPECT_EQ(std::unique(hues.begin(), hues.end()), hues.end()) << "a hue each";
    ASSERT_FALSE(f.levels.empty());
    for (const auto& level : f.levels) EXPECT_EQ(Hue(level.colour), -1) << level.label;
}

TEST(GraphFrame, WithoutReadingsOrOutsideThemTheFrameSaysSo) {
    GraphData none;
    EXPECT_EQ(BuildGraphFrame(none, {60000.0, std::nullopt}, 300).note,
              "No readings yet: start the monitor or a workload test, or open a CSV log.");
    GraphData d;
    AddReadings(d, 0, Poll(50, 2000));
    AddReadings(d, 1000, Poll(50, 2000));
    ChartFrame f = BuildGraphFrame(d, {60000.0, 900000.0}, 300);
    EXPECT_TRUE(f.curves.empty());
    EXPECT_EQ(f.note, "No readings in this stretch of time.");
}

CurvePoints Points(std::vector<double> x, std::vector<float> y,
                   std::vector<std::size_t> starts = {0}) {
    CurvePoints c;
    c.x = std::move(x);
    c.y = std::move(y);
    c.starts = std::move(starts);
    return c;
}

TEST(ThinCurve, AColumnGivesItsLowestAndHighestInTheOrderTheyCame) {
    CurvePoints c = Points({0, 1, 2, 3, 10, 11, 12, 13}, {5, 9, 1, 5, 3, 3, 3, 3});
    // Two columns of ten units: [0, 10) and [10, 20).
    // A flat column gives one point.
    EXPECT_THAT(ThinCurve(c, 0, 19.99, 2),
                ElementsAre(ElementsAre(ChartPoint{1, 9}, ChartPoint{2, 1}, ChartPoint{10, 3})));
    EXPECT_TRUE(ThinCurve(c, 100, 200, 10).empty()) << "all of it before the stretch";
    // A line crossing the stretch without a point inside it: its two ends.
    EXPECT_THAT(ThinCurve(c, 4, 9, 10),
                ElementsAre(ElementsAre(ChartPoint{3, 5}, ChartPoint{10, 3})));
}

TEST(ThinCurve, PiecesStayApartAndManyInOneColumnAreOneStroke) {
    // Three pieces: [0, 1], [10, 11], [12].
    CurvePoints c = Points({0, 1, 10, 11, 12}, {4, 5, 6, 7, 8}, {0, 2, 4});
    EXPECT_THAT(ThinCurve(c, 0, 20, 20),
                ElementsAre(ElementsAre(ChartPoint{0, 4}, ChartPoint{1, 5}),
                            ElementsAre(ChartPoint{10, 6}, ChartPoint{11, 7}),
                            ElementsAre(ChartPoint{12, 8})));
    // No line enters the stretch from a point of another piece, nor crosses a gap.
    EXPECT_THAT(ThinCurve(c, 10, 10.5, 20),
                ElementsAre(ElementsAre(ChartPoint{10, 6}, ChartPoint{11, 7})));
    EXPECT_TRUE(ThinCurve(c, 3, 9, 20).empty());

    // A thousand runs of one reading each within a few columns: a stroke a column.
    CurvePoints runs;
    for (int i = 0; i < 1000; ++i) {
        runs.starts.push_back(runs.x.size());
        runs.x.push_back(i);
        runs.y.push_back(static_cast<float>(i % 7));
    }
    auto pieces = ThinCurve(runs, 0, 1000, 4);
    EXPECT_EQ(pieces.size(), 4u);
    for (const auto& piece : pieces) {
        ASSERT_EQ(piece.size(), 2u);
        EXPECT_EQ(std::min(piece[0].y, piece[1].y), 0);
        EXPECT_EQ(std::max(piece[0].y, piece[1].y), 6);
    }
}

}  // namespace
