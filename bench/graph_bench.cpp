// The temperature graph at an hour of readings on two processors at a 100 ms poll (36,000 per
// curve): what adding one poll costs, what building one frame costs, and what one redraw of the
// chart control costs (the frame drawn by the widgets off screen into a picture).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "sensing/graph_frame.h"
#include "sensing/graph_recorder.h"
#include "ui/qt/chart_view.h"

namespace {

// An hour is 3,600 seconds at ten polls a second: 3,600 * 10 = 36,000.
constexpr int kHour = 36000;
constexpr int kWidth = 760;  // the graph window's plot, about

// Synthetic readings that vary with i, so that the curves have ramps and jumps to draw. t gains
// one degree every 40 polls from 50 to 99 and falls back to 50 after 2,000: i = 1,840 gives 50 +
// 46 = 96, the first value that sets the t > 95 flag. The second processor's last field is 4 for
// the first 20 polls of each 1,000, else 0.
Readings Poll(std::uint64_t tick, int i) {
    Readings r;
    r.tick_ms = tick;
    r.tjmax_c = 100;
    int t = 50 + (i / 40) % 50;
    r.processors = {{2000, t, t > 95, 0}, {1667, t + 1, false, i % 1000 < 20 ? 4u : 0u}};
    // t / 4 divides whole numbers, so this zone moves in full degrees: t = 50 gives 40.0 + 12 =
    // 52.0.
    r.zones = {{"\\_TZ.THRM", 40.0 + t / 4, 90.0, 100.0}, {"\\_TZ.THR2", 38.0, 88.0, 98.0}};
    r.selected_zone = 0;
    return r;
}

std::shared_ptr<GraphRecorder> HourRecorded() {
    auto rec = std::make_shared<GraphRecorder>(0, 9 * 3600 * 1000.0);
    for (int i = 0; i < kHour; ++i) rec->OnReadings(Poll(static_cast<std::uint64_t>(i) * 100, i));
    return rec;
}

void BM_AddPollToAnHour(benchmark::State& state) {
    auto rec = HourRecorded();
    std::uint64_t tick = kHour * 100ull;
    int i = kHour;
    // The recorder is not renewed between iterations, so polls go on being added after the hour,
    // with ticks that keep rising past the last recorded one, 3,599,900.
    for (auto _ : state) rec->OnReadings(Poll(tick += 100, ++i));
    state.counters["samples"] = static_cast<double>(i);
}
BENCHMARK(BM_AddPollToAnHour);

void BM_FrameOfAnHour(benchmark::State& state) {
    auto rec = HourRecorded();
    GraphView view{60 * 60000.0, std::nullopt};
    std::size_t points = 0;
    for (auto _ : state) {
        auto frame =
            rec->Read([&](const GraphData& d) { return BuildGraphFrame(d, view, kWidth); });
        // Cleared for each frame, so that the counter reports the points of one frame and not
        // their sum over the iterations.
        points = 0;
        for (const auto& c : frame.curves)
            for (const auto& p : c.pieces) points += p.size();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["points_drawn"] = static_cast<double>(points);
}
BENCHMARK(BM_FrameOfAnHour)->Unit(benchmark::kMillisecond);

void BM_RedrawAnHour(benchmark::State& state) {
    // QApplication refers to argc and argv for as long as it lives, so they must outlast this
    // call.
    static int argc = 1;
    static char name[] = "graph_bench";
    static char* argv[] = {name, nullptr};
    // One application object serves the whole process and is never deleted. The platform must be
    // chosen before it is constructed, which is when Qt reads the variable.
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    auto rec = HourRecorded();
    auto model = std::make_shared<platform::ui::ChartModel>();
    GraphView view{60 * 60000.0, std::nullopt};
    // The builder holds rec and view by reference; both are declared before the chart and so
    // outlive it.
    model->set_builder([&](int w) {
        return rec->Read([&](const GraphData& d) { return BuildGraphFrame(d, view, w); });
    });
    platform::ui::qt::ChartView chart(model, nullptr);
    chart.resize(kWidth + 80, 400);
    chart.show();
    QImage picture(chart.size(), QImage::Format_ARGB32);
    for (auto _ : state) {
        model->invalidate();
        chart.sync();
        // An image takes one active painter at a time; this one ends with its iteration, before
        // the next begins.
        QPainter painter(&picture);
        chart.render(&painter);
    }
}
BENCHMARK(BM_RedrawAnHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
