#include "sim/thermal/scenario.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

namespace platform::sim {
namespace {

constexpr double kSameTime = 1e-9;  // seconds: what rounding leaves between two equal times

// Keeps the event, applied now, in the ring of those played; the count moves last, so that a
// reader without the mutex finds the event in place once it sees the count.
void record_played(HardwareState& hw, const EventState& e) {
    // A machine without a battery stayed on AC power: nothing was played.
    if (e.kind == EventKind::Power && e.value == 0 && !hw.power.battery_present) return;
    auto& played = hw.thermal.played;
    std::uint32_t n = played.count + 1;
    played.last[n % kPlayedEventsKept] = {e.kind, hw.thermal.model_s, e.value};
    std::atomic_ref<std::uint32_t>(played.count).store(n, std::memory_order_release);
}

void apply(HardwareState& hw, const EventState& e) {
    auto& th = hw.thermal;
    switch (e.kind) {
        case EventKind::Ambient: {
            // The room warms the air round every zone's sensor as much as round the dies; a
            // zone's air is never below the room.
            double change = e.value - th.ambient_c;
            th.ambient_c = e.value;
            for (std::uint32_t i = 0; i < hw.zone_count && i < kMaxZones; ++i)
                hw.zones[i].ambient_c = std::max(hw.zones[i].ambient_c + change, e.value);
            break;
        }
        case EventKind::Fan:
            th.fan.failed = e.value == 0 ? 1 : 0;
            break;
        case EventKind::Vents:
            th.fan.vent_factor = e.value;
            break;
        case EventKind::Power:
            // A machine without a battery cannot leave AC power.
            if (e.value != 0 || hw.power.battery_present) hw.ac_power = e.value != 0 ? 1 : 0;
            break;
        case EventKind::None:
            break;
    }
}

EventKind kind_of(EventProfile::Kind k) {
    switch (k) {
        case EventProfile::Kind::Ambient:
            return EventKind::Ambient;
        case EventProfile::Kind::Fan:
            return EventKind::Fan;
        case EventProfile::Kind::Vents:
            return EventKind::Vents;
        case EventProfile::Kind::Power:
            return EventKind::Power;
    }
    return EventKind::None;
}

}  // namespace

bool add_events(HardwareState& hw, const std::vector<EventProfile>& events, double from_s) {
    std::size_t free = 0;
    for (const auto& slot : hw.thermal.events) free += slot.kind == EventKind::None;
    if (events.size() > free) return false;
    auto next = std::begin(hw.thermal.events);
    for (const auto& e : events) {
        while (next->kind != EventKind::None) ++next;
        *next = {kind_of(e.kind), from_s + e.at_s, e.value};
    }
    return true;
}

std::string event_change_text(const EventState& e) {
    char text[64];
    switch (e.kind) {
        case EventKind::Ambient:
            std::snprintf(text, sizeof text, "ambient_c = %.1f", e.value);
            return text;
        case EventKind::Fan:
            return e.value == 0 ? "fan = \"failed\"" : "fan = \"running\"";
        case EventKind::Vents:
            std::snprintf(text, sizeof text, "vent_factor = %g", e.value);
            return text;
        case EventKind::Power:
            return e.value != 0 ? "power = \"ac\"" : "power = \"battery\"";
        case EventKind::None:
            break;
    }
    return {};
}

double next_event_s(const HardwareState& hw) {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& e : hw.thermal.events)
        if (e.kind != EventKind::None && e.at_s < next) next = e.at_s;
    return next;
}

void apply_due_events(HardwareState& hw) {
    // Earliest first; of events at one time, the one given first.
    for (;;) {
        EventState* due = nullptr;
        for (auto& e : hw.thermal.events)
            if (e.kind != EventKind::None && e.at_s <= hw.thermal.model_s + kSameTime &&
                (!due || e.at_s < due->at_s))
                due = &e;
        if (!due) return;
        apply(hw, *due);
        record_played(hw, *due);
        due->kind = EventKind::None;
    }
}

}  // namespace platform::sim
