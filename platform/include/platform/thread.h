// Worker threads, ended cooperatively: the body watches its stop token. Each is named, so that a
// thread list and a debugger tell them apart (15 bytes are kept of a name).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform {

class PLATFORM_API Thread {
public:
    // Throws std::system_error.
    Thread(std::string name, std::function<void(std::stop_token)> body);
    ~Thread();  // asks the body to stop and waits for it
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void request_stop();
    bool wait(std::uint32_t timeout_ms);  // true once the body has returned
    bool finished() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Starts `body` on a thread of its own; null when the OS cannot start one (and the body never
// runs).
PLATFORM_API std::unique_ptr<Thread> start_thread(std::string name,
                                                  std::function<void(std::stop_token)> body);

// Names the calling thread: for a thread that is not a Thread.
PLATFORM_API void name_this_thread(std::string_view name);

// Waits `ms`, or less when `stop` is requested meanwhile.
PLATFORM_API void sleep_unless_stopped(const std::stop_token& stop, std::uint32_t ms);

}  // namespace platform
