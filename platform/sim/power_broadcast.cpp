// Resumes are counted in the machine's hardware state; each watch looks for a new count.
#include "platform/power_broadcast.h"
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/thread.h"
#include "posix/hooks.h"
#include "sim/hardware_state.h"

namespace platform::power {
namespace {

// Takes the lock for the read and gives 0 when there is no hardware state, the same value as a
// machine that has not resumed yet.
std::uint32_t resume_count() {
    auto hw = sim::current_hardware();
    if (!hw) return 0;
    sim::HardwareMapping::Lock lock(*hw);
    return hw->state().resume_sequence;
}

}  // namespace

// The handler is shared because a call posted to the GUI holds its own reference and may run after
// this Impl is gone.
struct BroadcastWatch::Impl {
    std::shared_ptr<std::function<void(std::uint32_t)>> handler;
    std::unique_ptr<Thread> thread;
};

BroadcastWatch::BroadcastWatch(std::function<void(std::uint32_t)> handler)
    : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::make_shared<std::function<void(std::uint32_t)>>(std::move(handler));
    // Counted from now: a resume while the thread starts is not missed.
    std::uint32_t seen = resume_count();
    impl_->thread =
        std::make_unique<Thread>([handler = impl_->handler, seen](std::stop_token stop) mutable {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            // The predicate is always false, so each wait ends after 100 ms or on a stop request.
            // Its result cannot tell the two apart, hence the separate stop test.
            while (!wake.wait_for(lock, stop, std::chrono::milliseconds(100), [] {
                return false;
            }) && !stop.stop_requested()) {
                std::uint32_t now = resume_count();
                // Resumes that fall within one wait give a single call: a count going from 5 to 7
                // calls the handler once.
                if (now == seen) continue;
                seen = now;
                // If the post is refused, the handler runs here, on the watch's own thread.
                if (!posix::post_to_gui([handler] { (*handler)(PBT_APMRESUMESUSPEND); }))
                    (*handler)(PBT_APMRESUMESUSPEND);
            }
        });
}

BroadcastWatch::~BroadcastWatch() = default;

bool deliver_resume() {
    auto hw = sim::current_hardware();
    if (!hw) return false;
    sim::HardwareMapping::Lock lock(*hw);
    ++hw->state().resume_sequence;
    return true;
}

}  // namespace platform::power
