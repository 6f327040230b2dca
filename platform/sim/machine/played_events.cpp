// The scripted changes that have applied, for programs that mark them as they follow the
// machine.
#include <atomic>

#include "platform/sim/controls.h"
#include "sim/state/hardware_state.h"
#include "sim/thermal/scenario.h"

namespace platform::sim {
namespace {

EventProfile::Kind profile_kind(EventKind k) {
    switch (k) {
        case EventKind::Fan:
            return EventProfile::Kind::Fan;
        case EventKind::Vents:
            return EventProfile::Kind::Vents;
        case EventKind::Power:
            return EventProfile::Kind::Power;
        case EventKind::Ambient:
        case EventKind::None:
            break;
    }
    return EventProfile::Kind::Ambient;
}

}  // namespace

std::uint32_t played_event_count() {
    auto hw = current_hardware();
    if (!hw) return 0;
    return std::atomic_ref<std::uint32_t>(hw->state().thermal.played.count)
        .load(std::memory_order_acquire);
}

std::optional<PlayedEvents> played_events(std::uint32_t since) {
    auto hw = current_hardware();
    if (!hw) return std::nullopt;
    HardwareMapping::Lock lock(*hw);
    const auto& th = hw->state().thermal;
    PlayedEvents out{th.played.count, th.model_s, th.acceleration, {}};
    std::uint32_t first = since + 1;
    if (out.count >= kPlayedEventsKept && first <= out.count - kPlayedEventsKept)
        first = out.count - kPlayedEventsKept + 1;
    for (std::uint32_t n = first; n <= out.count && n > since; ++n) {
        const EventState& e = th.played.last[n % kPlayedEventsKept];
        out.events.push_back({n, e.at_s, profile_kind(e.kind), e.value, event_change_text(e)});
    }
    return out;
}

}  // namespace platform::sim
