#include "sensing/played_event_watch.h"

#include "shared/text_format.h"

PlayedEventSource MachinePlayedEvents() {
    return {platform::sim::played_event_count, platform::sim::played_events};
}

std::string PlayedEventLabel(const platform::sim::PlayedEvent& e) {
    using Kind = platform::sim::EventProfile::Kind;
    switch (e.kind) {
        case Kind::Ambient:
            return FormatText("ambient %g °C", e.value);
        case Kind::Fan:
            return e.value == 0 ? "fan failed" : "fan running";
        case Kind::Vents:
            return FormatText("vent factor %g", e.value);
        case Kind::Power:
            return e.value == 0 ? "on battery" : "on AC power";
    }
    return e.change;
}

PlayedEventWatch::PlayedEventWatch(PlayedEventSource source)
    : source_(std::move(source)), seen_(source_.count ? source_.count() : 0) {}

std::optional<platform::sim::PlayedEvents> PlayedEventWatch::TakeNew() {
    // A counter compared at each look; the events themselves are read only when it moved.
    std::uint32_t count = source_.count ? source_.count() : 0;
    std::lock_guard hold(mutex_);
    if (count == seen_) return std::nullopt;
    std::uint32_t since = count < seen_ ? 0 : seen_;
    auto events = source_.since ? source_.since(since) : std::nullopt;
    seen_ = events ? events->count : 0;
    if (!events || events->events.empty()) return std::nullopt;
    return events;
}
