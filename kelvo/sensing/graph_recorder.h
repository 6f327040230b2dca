// Keeps the graph data of this session from the readings feed, from start-up on, so that the
// graph shows what happened before its window was opened too, and marks the machine's scripted
// changes (its scenario's events) where they applied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sim/controls.h"
#include "sensing/graph_data.h"
#include "sensing/played_event_watch.h"
#include "sensing/readings_feed.h"

class GraphRecorder : public ReadingsListener {
public:
    // `clock_ms`: the local clock time (milliseconds since midnight) at the feed's tick `tick_ms`.
    GraphRecorder(std::uint64_t tick_ms, double clock_ms, PlayedEventSource played = {});

    void OnReadings(const Readings& readings) override;
    void OnEvent(const FeedEvent& event) override;

    // Runs `f` on the data under the recorder's lock.
    template <class F>
    auto Read(F f) const {
        std::lock_guard lock(mutex_);
        return f(data_);
    }
    std::uint64_t revision() const;  // moves with every reading and event

private:
    double X(std::uint64_t tick_ms) const;
    void MarkPlayedEvents(double previous, double x, const platform::sim::PlayedEvents& played);

    mutable std::mutex mutex_;
    GraphData data_;
    std::uint64_t revision_ = 0;
    PlayedEventWatch played_;  // the scripted changes since the recorder started
    const std::uint64_t base_tick_;
    const double base_clock_;
};

// What an event of the runs adds to graph data at `x`: a marker, or a break in the curves. The
// session's recorder and the JSON lines read back draw the same.
void AddFeedEvent(GraphData& data, double x, const FeedEvent& event);

// Readings older than this are dropped as new ones come.
inline constexpr double GraphKeepMs = 24 * 3600 * 1000.0;
// Every reading of the last minutes, then a point a second and one every ten seconds (their
// lowest and highest): a day on many processors stays within a few tens of MiB.
inline constexpr GraphKeep GraphSessionKeep{10 * 60000.0, {2 * 3600 * 1000.0, kKeepAll}};

// The session's recorder, listening from start-up; nullptr before.
std::shared_ptr<GraphRecorder> SessionGraph();
// The marker of a throttled level: "Throttled at TDP% (Thermal Monitor)", the mechanism where
// the machine tells it.
std::string ThrottledMarkerText(const FeedEvent& event);

void StartSessionGraph();  // creates it and makes it listen
void ResetGraphState();
