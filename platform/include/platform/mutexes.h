// Named mutexes, shared by every process of the machine. A mutex is owned by a thread, may be
// taken again by its owner, and shows as abandoned to the next waiter when its owner dies.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/export.h"
#include "platform/wait.h"

namespace platform {

struct NamedObject;

class PLATFORM_API Mutex {
public:
    ~Mutex();
    Mutex(Mutex&&) noexcept;
    Mutex& operator=(Mutex&&) noexcept;

    WaitResult wait(std::uint32_t timeout_ms);
    bool release();  // false when the calling thread does not own it

private:
    friend struct MutexAccess;
    explicit Mutex(std::unique_ptr<NamedObject> object);
    std::unique_ptr<NamedObject> object_;
};

struct CreatedMutex {
    std::unique_ptr<Mutex> mutex;  // null on failure
    bool already_existed = false;
};

PLATFORM_API CreatedMutex create_mutex(std::string_view name, bool initially_owned);

}  // namespace platform
