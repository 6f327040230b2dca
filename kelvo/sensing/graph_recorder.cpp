#include "sensing/graph_recorder.h"

#include <algorithm>

#include "platform/time.h"
#include "shared/text_format.h"

namespace {

std::shared_ptr<GraphRecorder> g_SessionGraph;

std::string ProcessorText(int processor) {
    return processor < 0 ? "[Processors 0+1]" : FormatText("[Processor %d]", processor);
}

}  // namespace

std::string ThrottledMarkerText(const FeedEvent& event) {
    std::string text = "Throttled at " + event.label;
    // A machine that cannot tell leaves the marker as it was.
    if (event.reason && event.reason->reason != "unknown" && event.reason->reason != "none")
        text += " (" + event.reason->reason + ")";
    return text;
}

// Events that applied before the recorder started are not the session's to mark.
GraphRecorder::GraphRecorder(std::uint64_t tick_ms, double clock_ms, PlayedEventSource played)
    : played_(std::move(played)), base_tick_(tick_ms), base_clock_(clock_ms) {
    data_.keep = GraphSessionKeep;
}

// Both ticks become doubles before the subtraction, so a tick from before the base gives a
// negative offset and not a huge unsigned one. With base tick 1000 and base clock 36000000, tick
// 3500 gives 36002500; past midnight the value just keeps growing.
double GraphRecorder::X(std::uint64_t tick_ms) const {
    return base_clock_ + (static_cast<double>(tick_ms) - static_cast<double>(base_tick_));
}

void GraphRecorder::OnReadings(const Readings& readings) {
    auto played = played_.TakeNew();
    std::lock_guard lock(mutex_);
    double x = X(readings.tick_ms);
    double previous = data_.samples ? std::min(data_.last_x, x) : x;
    AddReadings(data_, x, readings);
    if (played) MarkPlayedEvents(previous, x, *played);
    if (x - data_.first_x > GraphKeepMs * 1.05)
        ForgetBefore(data_, x - GraphKeepMs);  // now and then
    ++revision_;
}

// Each event at the wall-clock time its model time stands for, reckoned back from the poll at
// `x` and kept between it and the poll before (the model's clock moves in quanta, so it may lag
// a little).
void GraphRecorder::MarkPlayedEvents(double previous, double x,
                                     const platform::sim::PlayedEvents& played) {
    double ms_per_model_s = 1000.0 / std::max(played.acceleration, 1e-9);
    for (const auto& e : played.events)
        AddMarker(data_, std::clamp(x - (played.model_s - e.at_s) * ms_per_model_s, previous, x),
                  MarkKind::Scenario, PlayedEventLabel(e));
}

void GraphRecorder::OnEvent(const FeedEvent& event) {
    std::lock_guard lock(mutex_);
    AddFeedEvent(data_, X(event.tick_ms), event);
    ++revision_;
}

void AddFeedEvent(GraphData& data, double x, const FeedEvent& event) {
    switch (event.kind) {
        case FeedEventKind::MonitorStarted:
        case FeedEventKind::TestStarted:
        case FeedEventKind::MonitorStopped:
        case FeedEventKind::TestStopped:
            BreakCurves(data);
            break;
        case FeedEventKind::LevelStarted:
            AddMarker(
                data, x, MarkKind::LevelStarted,
                FormatText("%s %s", event.label.c_str(), ProcessorText(event.processor).c_str()));
            break;
        case FeedEventKind::LevelStopped:
            AddMarker(data, x, MarkKind::LevelStopped, "Stop " + ProcessorText(event.processor));
            break;
        case FeedEventKind::ThrottleFound:
            AddMarker(data, x, MarkKind::Throttled, ThrottledMarkerText(event));
            break;
    }
}

std::uint64_t GraphRecorder::revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

std::shared_ptr<GraphRecorder> SessionGraph() {
    return g_SessionGraph;
}

void StartSessionGraph() {
    auto t = platform::time::local_time();
    double clock = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.milliseconds;
    if (g_SessionGraph) RemoveReadingsListener(g_SessionGraph.get());
    g_SessionGraph = std::make_shared<GraphRecorder>(platform::time::tick_count_ms(), clock,
                                                     MachinePlayedEvents());
    AddReadingsListener(g_SessionGraph);
}

void ResetGraphState() {
    if (g_SessionGraph) RemoveReadingsListener(g_SessionGraph.get());
    g_SessionGraph.reset();
}
