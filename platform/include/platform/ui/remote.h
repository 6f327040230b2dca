// The windows of the machine's other processes, reached from outside: each process that shows
// windows serves requests on them (list its dialogs, read or work a control, answer a box).
// kelvo-sim's ui verb and the tests drive the programs' windows with these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::ui::protocol {

struct Reply {
    bool ok = false;
    std::vector<std::string> fields;             // for an error: the reason
    std::vector<std::vector<std::string>> rows;  // list items, open boxes
};

// Sends one request to the ui server of `pid` on this process's machine; nullopt when it does
// not answer in time.
PLATFORM_API std::optional<Reply> call(std::uint32_t pid, const std::vector<std::string>& request,
                                       int timeout_ms = 5000);

// The processes of this process's machine whose ui server is listening.
PLATFORM_API std::vector<std::uint32_t> serving_processes();

}  // namespace platform::ui::protocol
