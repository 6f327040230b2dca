// The debugger output of the machine: every process may write lines, and every listener
// receives each line written while it listens. Lines written while nobody listens are lost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::debug {

PLATFORM_API void output(std::string_view text);
// Whether a line written now reaches a listener: a writer of many lines need not format one
// that nobody receives.
PLATFORM_API bool listening();

struct Line {
    std::uint32_t pid = 0;  // the process that wrote it
    std::string text;
};

class PLATFORM_API Listener {
public:
    static std::unique_ptr<Listener> start();  // null when the channel cannot be opened
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::optional<Line> next(std::uint32_t timeout_ms);  // nullopt on timeout

private:
    struct Channel;
    explicit Listener(std::unique_ptr<Channel> channel);
    std::unique_ptr<Channel> channel_;
};

}  // namespace platform::debug
