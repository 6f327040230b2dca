#include "platform/events.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <new>

#include "posix/named_object.h"

namespace platform {
namespace {

// The event's memory, shared by every process that opens it. Sleepers wait on a futex word,
// not on a condition variable: a process-shared condition variable stays wedged once a waiter
// process is killed inside it, while a futex word keeps no record of who sleeps on it.
struct EventState {
    pthread_mutex_t lock;      // guards `signaled`
    std::uint32_t generation;  // the futex word: every set() bumps it and wakes the sleepers
    std::uint32_t signaled;
    std::uint32_t manual_reset;
};

EventState& state_of(NamedObject& object) {
    return *reinterpret_cast<EventState*>(object.payload().data());
}

bool lock(EventState& state) {
    int result = pthread_mutex_lock(&state.lock);
    // A process died between lock and unlock; the one flag it guards is still sound.
    if (result == EOWNERDEAD) result = pthread_mutex_consistent(&state.lock);
    return result == 0;
}

void unlock(EventState& state) {
    pthread_mutex_unlock(&state.lock);
}

std::atomic_ref<std::uint32_t> generation(EventState& state) {
    return std::atomic_ref<std::uint32_t>(state.generation);
}

// Sleeps while the generation is still `seen`, at most until `deadline` (CLOCK_MONOTONIC; null
// for ever). False once the deadline has passed.
bool sleep_while(EventState& state, std::uint32_t seen, const timespec* deadline) {
    long result = syscall(SYS_futex, &state.generation, FUTEX_WAIT_BITSET, seen, deadline, nullptr,
                          FUTEX_BITSET_MATCH_ANY);
    return result == 0 || errno != ETIMEDOUT;
}

void wake_all(EventState& state) {
    syscall(SYS_futex, &state.generation, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

struct EventAccess {
    static std::unique_ptr<Event> make(std::unique_ptr<NamedObject> object) {
        return std::unique_ptr<Event>(new Event(std::move(object)));
    }
};

Event::Event(std::unique_ptr<NamedObject> object) : object_(std::move(object)) {}
Event::~Event() = default;
Event::Event(Event&&) noexcept = default;
Event& Event::operator=(Event&&) noexcept = default;

bool Event::set() {
    if (!object_) return false;
    auto& state = state_of(*object_);
    if (!lock(state)) return false;
    state.signaled = 1;
    generation(state).fetch_add(1);
    unlock(state);
    // Every sleeper wakes; for an auto-reset event the first to look takes the signal.
    wake_all(state);
    return true;
}

bool Event::reset() {
    if (!object_) return false;
    auto& state = state_of(*object_);
    if (!lock(state)) return false;
    state.signaled = 0;
    unlock(state);
    return true;
}

WaitResult Event::wait(std::uint32_t timeout_ms) {
    if (!object_) return WaitResult::Failed;
    auto& state = state_of(*object_);
    const timespec deadline = posix::monotonic_deadline(timeout_ms);
    const timespec* until = timeout_ms == kInfinite ? nullptr : &deadline;
    for (;;) {
        if (!lock(state)) return WaitResult::Failed;
        if (state.signaled) {
            if (!state.manual_reset) state.signaled = 0;
            unlock(state);
            return WaitResult::Signaled;
        }
        std::uint32_t seen = generation(state).load();
        unlock(state);
        if (timeout_ms == 0 || !sleep_while(state, seen, until)) return WaitResult::Timeout;
    }
}

std::vector<EventHolder> other_event_holders(std::string_view name) {
    std::vector<EventHolder> holders;
    for (auto pid : posix::other_holders(posix::ObjectKind::Event, name)) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        holders.push_back({pid, ec ? std::string() : exe.filename().string()});
    }
    return holders;
}

CreatedEvent create_event(std::string_view name, bool manual_reset, bool initially_set) {
    // Type and state are those of the creator; opening an existing event leaves them alone.
    auto init = [&](std::span<std::byte> payload) {
        auto* state = new (payload.data()) EventState{};
        state->signaled = initially_set ? 1 : 0;
        state->manual_reset = manual_reset ? 1 : 0;
        return posix::init_robust_mutex(&state->lock, false);
    };
    auto opened =
        posix::open_named_object(posix::ObjectKind::Event, name, sizeof(EventState), init);
    if (!opened.object) return {};
    return {EventAccess::make(std::move(opened.object)), opened.already_existed};
}

}  // namespace platform
