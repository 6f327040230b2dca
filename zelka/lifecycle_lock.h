// The machine-wide lock under which a process attaches or detaches the library. The first
// attach sets up the driver and the records, a later one joins, a detach leaves, the last one
// releases the records and removes the driver: each runs whole, one process at a time, so the
// attach count always matches the processes attached, a process never joins a section whose
// set-up is unfinished, and none keeps a driver that a teardown is stopping.
#pragma once

#include <memory>

#include "platform/mutexes.h"

inline constexpr const char* ZelkaLifecycleMutexName = "ZelkaLifecycleMutex";

class LifecycleLock {
public:
    LifecycleLock();  // waits for the lock, however long another process's set-up takes
    ~LifecycleLock();
    LifecycleLock(const LifecycleLock&) = delete;
    LifecycleLock& operator=(const LifecycleLock&) = delete;

    bool held() const { return held_; }

private:
    std::unique_ptr<platform::Mutex> mutex_;
    bool held_ = false;
};
