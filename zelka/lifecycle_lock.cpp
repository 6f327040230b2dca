#include "lifecycle_lock.h"

LifecycleLock::LifecycleLock()
    : mutex_(platform::create_mutex(ZelkaLifecycleMutexName, false).mutex) {
    if (!mutex_) return;
    // A process that ended in the middle of its attach or detach took its handles with it:
    // the next one starts from what is left and goes on.
    auto wait = mutex_->wait(platform::kInfinite);
    held_ = wait == platform::WaitResult::Signaled || wait == platform::WaitResult::Abandoned;
}

LifecycleLock::~LifecycleLock() {
    if (held_) mutex_->release();
}
