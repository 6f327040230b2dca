// The machine's scripted changes (its scenario's events) as they play, for the views that follow
// the readings: the graph marks them, the JSON lines tell them. Each is handed out once.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sim/controls.h"

// Where the views learn of the machine's scripted changes: a count looked at every poll, and
// the events after a count, read when it moved. Without it nothing is seen.
struct PlayedEventSource {
    std::function<std::uint32_t()> count;
    std::function<std::optional<platform::sim::PlayedEvents>(std::uint32_t since)> since;
};
PlayedEventSource MachinePlayedEvents();  // the machine's own

// What the views say of a scripted change: "fan failed", "ambient 45 °C", "vent factor 2.5",
// "on battery" (system text).
std::string PlayedEventLabel(const platform::sim::PlayedEvent& e);

class PlayedEventWatch {
public:
    // The events that played before the watch began are not its own.
    explicit PlayedEventWatch(PlayedEventSource source);

    // Those played since the last call, earliest first, with the model's time and
    // acceleration; none when nothing played. A count that went down is a machine powered on
    // anew, counting from 1 again.
    std::optional<platform::sim::PlayedEvents> TakeNew();

private:
    std::mutex mutex_;
    const PlayedEventSource source_;
    std::uint32_t seen_ = 0;  // the machine's count of played events at the last look
};
