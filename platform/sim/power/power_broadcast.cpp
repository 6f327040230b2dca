// Resumes are counted in the machine's hardware state. Each watch sleeps on the state's wake
// word, which a resume moves, and looks at the count when it moved: a program that watches costs
// nothing between broadcasts. A machine powered off or anew under it moves the word of the state
// it leaves, and so does this process letting go of a state (it moved to another machine); the
// watch looks again on its own only now and then, for a state file removed by hand, and once a
// second while there is no machine at all.
#include "platform/power_broadcast.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/thread.h"
#include "posix/hooks.h"
#include "posix/shared_word.h"
#include "sim/state/hardware_state.h"

namespace platform::power {
namespace {

constexpr auto kLookAgainAfter = std::chrono::milliseconds(1000);     // with no machine
constexpr auto kLookAgainAnyway = std::chrono::milliseconds(60'000);  // sleeping on a state

std::uint32_t resume_count(sim::HardwareMapping* hw) {
    return hw ? std::atomic_ref(hw->state().resume_sequence).load() : 0;
}

}  // namespace

struct BroadcastWatch::Impl {
    std::shared_ptr<std::function<void(std::uint32_t)>> handler;
    std::mutex mutex;
    std::shared_ptr<sim::HardwareMapping> watched;  // whose word the thread sleeps on
    std::unique_ptr<Thread> thread;

    // `counted` is the state `seen` was counted on: a machine powered anew counts from nothing,
    // and one that is off delivers nothing.
    void watch(const std::stop_token& stop, std::shared_ptr<sim::HardwareMapping> counted,
               std::uint32_t seen) {
        // A stop moves the word the thread sleeps on, so it cannot be missed between the look
        // at the stop and the sleep.
        std::stop_callback on_stop(stop, [this] {
            std::lock_guard lock(mutex);
            if (watched) sim::wake_broadcast_watches(watched->state());
        });
        while (!stop.stop_requested()) {
            auto hw = sim::current_hardware();
            {
                std::lock_guard lock(mutex);
                watched = hw;
            }
            if (!hw) {
                sleep_unless_stopped(stop, static_cast<std::uint32_t>(kLookAgainAfter.count()));
                continue;
            }
            std::uint32_t wake = std::atomic_ref(hw->state().broadcast_wake).load();
            if (stop.stop_requested()) break;
            std::uint32_t now = resume_count(hw.get());
            if (hw != counted) {
                // A state that follows a retired one (or none) is a power-on since, which counted
                // its resumes from nothing; a machine this process moved to counted its own.
                seen = !counted || counted->retired() ? 0 : now;
                counted = hw;
            }
            if (now != seen) {
                seen = now;
                if (!posix::post_to_gui([h = handler] { (*h)(PBT_APMRESUMESUSPEND); }))
                    (*handler)(PBT_APMRESUMESUSPEND);
                continue;
            }
            posix::wait_on_word(hw->state().broadcast_wake, wake, kLookAgainAnyway);
        }
        std::lock_guard lock(mutex);
        watched.reset();
    }
};

BroadcastWatch::BroadcastWatch(std::function<void(std::uint32_t)> handler)
    : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::make_shared<std::function<void(std::uint32_t)>>(std::move(handler));
    // Counted from now: a resume while the thread starts is not missed.
    auto hw = sim::current_hardware();
    std::uint32_t seen = resume_count(hw.get());
    impl_->thread = std::make_unique<Thread>(
        "resume watch",
        [impl = impl_.get(), hw = std::move(hw), seen](std::stop_token stop) mutable {
            impl->watch(stop, std::move(hw), seen);
        });
}

BroadcastWatch::~BroadcastWatch() = default;

bool deliver_resume() {
    auto hw = sim::current_hardware();
    if (!hw) return false;
    {
        sim::HardwareMapping::Lock lock(*hw);
        std::atomic_ref(hw->state().resume_sequence).fetch_add(1);
    }
    sim::wake_broadcast_watches(hw->state());
    return true;
}

}  // namespace platform::power
