// The temperature graph on 2 and 32 processors at a 100 ms poll: what the session's recorder
// holds after a day, what adding one poll costs, what one redraw costs (the frame built and drawn
// by the chart control off screen into a picture) after a minute and after a day of readings,
// and what reading back a CSV log of many one-row runs and showing it costs.
//
// The live heap is counted by this program's own operator new, so the memory figures are those
// of the recorder alone. The window redraws twice a second while it follows the readings, so
// a redraw of 5 ms is 1% of a core.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "sensing/graph_frame.h"
#include "sensing/graph_recorder.h"
#include "sensing/log_reader.h"
#include "ui/qt/chart_view.h"

namespace {
std::atomic<long long> g_live_bytes{0};
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_live_bytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_live_bytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

constexpr int kMinute = 600;  // polls at 100 ms
constexpr int kDay = 24 * 60 * kMinute;
constexpr int kWidth = 760;  // the graph window's plot, about

Readings Poll(int processors, std::uint64_t tick, int i) {
    Readings r;
    r.tick_ms = tick;
    r.tjmax_c = 100;
    int t = 50 + (i / 40) % 50;
    for (int p = 0; p < processors; ++p)
        r.processors.push_back({p % 2 ? 1667u : 2000u, t + p % 3, p == 0 && t > 95,
                                p == 1 && i % 1000 < 20 ? 4u : 0u});
    r.zones = {{"\\_TZ.THRM", 40.0 + t / 4, 90.0, 100.0}, {"\\_TZ.THR2", 38.0, 88.0, 98.0}};
    r.selected_zone = 0;
    return r;
}

std::shared_ptr<GraphRecorder> Recorded(int processors, int polls) {
    auto rec = std::make_shared<GraphRecorder>(0, 0.0);
    for (int i = 0; i < polls; ++i)
        rec->OnReadings(Poll(processors, static_cast<std::uint64_t>(i) * 100, i));
    return rec;
}

// One recorder per machine and history for the whole run: a day takes a while to record.
std::shared_ptr<GraphRecorder> Kept(int processors, int polls) {
    static std::map<std::pair<int, int>, std::shared_ptr<GraphRecorder>> kept;
    auto& rec = kept[{processors, polls}];
    if (!rec) rec = Recorded(processors, polls);
    return rec;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "graph_bench";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return *static_cast<QApplication*>(QApplication::instance());
}

// Redraws of the chart control over frames that `build` gives, as the window's timer asks.
template <class Build>
void Redraws(benchmark::State& state, Build build) {
    App();
    auto model = std::make_shared<platform::ui::ChartModel>();
    model->set_builder(build);
    platform::ui::qt::ChartView chart(model, nullptr);
    chart.resize(kWidth + 80, 400);
    chart.show();
    QImage picture(chart.size(), QImage::Format_ARGB32);
    for (auto _ : state) {
        model->invalidate_now();  // drawn at once, as a first redraw or a scroll is
        chart.sync();
        QPainter painter(&picture);
        chart.render(&painter);
    }
}

void BM_DayRecorded(benchmark::State& state) {
    const int processors = static_cast<int>(state.range(0));
    double mib = 0;
    for (auto _ : state) {
        long long before = g_live_bytes;
        auto rec = Recorded(processors, kDay);
        mib = static_cast<double>(g_live_bytes - before) / (1 << 20);
        benchmark::DoNotOptimize(rec);
    }
    state.counters["MiB"] = mib;
    state.counters["polls"] = kDay;
}
BENCHMARK(BM_DayRecorded)->Arg(2)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AddPoll(benchmark::State& state) {
    const int processors = static_cast<int>(state.range(0));
    auto rec = Recorded(processors, 60 * kMinute);
    std::uint64_t tick = 60ull * kMinute * 100;
    int i = 60 * kMinute;
    for (auto _ : state) rec->OnReadings(Poll(processors, tick += 100, ++i));
}
BENCHMARK(BM_AddPoll)->Arg(2)->Arg(32);

// Args: processors, minutes of history, minutes the window shows.
void BM_Frame(benchmark::State& state) {
    auto rec = Kept(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)) * kMinute);
    GraphView view{static_cast<double>(state.range(2)) * 60000.0, std::nullopt};
    for (auto _ : state) {
        auto frame =
            rec->Read([&](const GraphData& d) { return BuildGraphFrame(d, view, kWidth); });
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{2, 32}, {1, 60, 24 * 60}, {5, 60}})
    ->ArgNames({"cpus", "history_min", "window_min"})
    ->Unit(benchmark::kMillisecond);

void BM_Redraw(benchmark::State& state) {
    const int processors = static_cast<int>(state.range(0));
    auto rec = Kept(processors, static_cast<int>(state.range(1)) * kMinute);
    GraphView view{static_cast<double>(state.range(2)) * 60000.0, std::nullopt};
    std::size_t points = 0;
    Redraws(state, [&](int w) {
        auto frame = rec->Read([&](const GraphData& d) { return BuildGraphFrame(d, view, w); });
        points = 0;
        for (const auto& c : frame.curves)
            for (const auto& p : c.pieces) points += p.size();
        return frame;
    });
    state.counters["points_drawn"] = static_cast<double>(points);
}
BENCHMARK(BM_Redraw)
    ->ArgsProduct({{2, 32}, {1, 60, 24 * 60}, {5, 60}})
    ->ArgNames({"cpus", "history_min", "window_min"})
    ->Unit(benchmark::kMillisecond);

// A log that repeated short runs append to one file: a header and one row per run.
std::string LogOfRuns(int runs) {
    std::string text;
    for (int run = 0; run < runs; ++run) {
        int s = run * 2;
        text +=
            "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   "
            "DTS(Processor 1),\r\n";
        text += std::to_string(s / 3600 % 24) + ":" + std::to_string(s / 60 % 60 / 10) +
                std::to_string(s / 60 % 10) + ":" + std::to_string(s % 60 / 10) +
                std::to_string(s % 10) + ", 2000, 1667, " + std::to_string(50 + run % 30) +
                ", 49,\r\n";
    }
    return text;
}

// Reading the log and the window's first redraw of it over its whole length.
void BM_LogOfRuns(benchmark::State& state) {
    const std::string text = LogOfRuns(static_cast<int>(state.range(0)));
    App();
    auto model = std::make_shared<platform::ui::ChartModel>();
    platform::ui::qt::ChartView chart(model, nullptr);
    chart.resize(kWidth + 80, 400);
    chart.show();
    QImage picture(chart.size(), QImage::Format_ARGB32);
    std::size_t pieces = 0;
    for (auto _ : state) {
        auto log = std::make_shared<LoadedLog>(ReadLogText(text));
        GraphView view{std::max(60000.0, log->data.last_x - log->data.first_x), std::nullopt};
        model->set_builder([log, view](int w) { return BuildGraphFrame(log->data, view, w); });
        chart.sync();
        QPainter painter(&picture);
        chart.render(&painter);
        pieces = 0;
        for (const auto& c : chart.shown_frame().curves) pieces += c.pieces.size();
    }
    state.counters["series"] = static_cast<double>(chart.chart()->series().size());
    state.counters["pieces_drawn"] = static_cast<double>(pieces);
}
BENCHMARK(BM_LogOfRuns)->Arg(3000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
