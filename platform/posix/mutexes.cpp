#include "platform/mutexes.h"

#include <cerrno>
#include <ctime>
#include <new>

#include "posix/named_object.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {
namespace {

// A robust mutex: when its owner dies, the kernel hands it to the next waiter with EOWNERDEAD.
// Recursive, so its owner may take it again; unlocking by another thread fails with EPERM.
pthread_mutex_t* mutex_of(NamedObject& object) {
    return reinterpret_cast<pthread_mutex_t*>(object.payload().data());
}

int acquire(pthread_mutex_t* mutex, std::uint32_t timeout_ms) {
    if (timeout_ms == 0) return pthread_mutex_trylock(mutex);
    if (timeout_ms == kInfinite) return pthread_mutex_lock(mutex);
    const timespec deadline = posix::monotonic_deadline(timeout_ms);
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer does not follow a lock taken against a deadline on this clock: it is
    // told, so that it sees what the mutex guards.
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    int result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
    bool taken = result == 0 || result == EOWNERDEAD;
    __tsan_mutex_post_lock(mutex,
                           __tsan_mutex_try_lock | (taken ? 0 : __tsan_mutex_try_lock_failed), 0);
    return result;
#else
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

}  // namespace

struct MutexAccess {
    static std::unique_ptr<Mutex> make(std::unique_ptr<NamedObject> object) {
        return std::unique_ptr<Mutex>(new Mutex(std::move(object)));
    }
};

Mutex::Mutex(std::unique_ptr<NamedObject> object) : object_(std::move(object)) {}
Mutex::~Mutex() = default;
Mutex::Mutex(Mutex&&) noexcept = default;
Mutex& Mutex::operator=(Mutex&&) noexcept = default;

WaitResult Mutex::wait(std::uint32_t timeout_ms) {
    if (!object_) return WaitResult::Failed;
    auto* mutex = mutex_of(*object_);
    int result = acquire(mutex, timeout_ms);
    if (result == EOWNERDEAD) {
        // The previous owner died holding it: this thread owns it now and is told so, once.
        if (pthread_mutex_consistent(mutex) != 0) {
            pthread_mutex_unlock(mutex);
            return WaitResult::Failed;
        }
        object_->pin();
        return WaitResult::Abandoned;
    }
    if (result == 0) {
        object_->pin();
        return WaitResult::Signaled;
    }
    return result == EBUSY || result == ETIMEDOUT ? WaitResult::Timeout : WaitResult::Failed;
}

bool Mutex::release() {
    if (!object_ || pthread_mutex_unlock(mutex_of(*object_)) != 0) return false;
    object_->unpin();
    return true;
}

CreatedMutex create_mutex(std::string_view name, bool initially_owned) {
    // Only the creator of a new mutex gets the initial ownership, taken before any other
    // process can see the mutex.
    bool owned = false;
    auto init = [&](std::span<std::byte> payload) {
        auto* mutex = new (payload.data()) pthread_mutex_t{};
        if (!posix::init_robust_mutex(mutex, true)) return false;
        owned = initially_owned && pthread_mutex_lock(mutex) == 0;
        return owned == initially_owned;
    };
    auto opened =
        posix::open_named_object(posix::ObjectKind::Mutex, name, sizeof(pthread_mutex_t), init);
    if (!opened.object) return {};
    if (owned) opened.object->pin();
    return {MutexAccess::make(std::move(opened.object)), opened.already_existed};
}

}  // namespace platform
