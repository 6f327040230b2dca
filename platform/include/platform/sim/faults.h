// Faults injected into the machine so that every failure path can be reached: a driver control
// code that fails, a thread that cannot be started.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::sim {

// `code` fails its next `count` requests (-1: until cleared). False when the machine is off or
// holds as many faults as it can.
bool inject_ioctl_fault(std::uint32_t code, std::int32_t count = -1);
void clear_faults();

struct IoctlFault {
    std::uint32_t code;
    std::int32_t remaining;
};
std::vector<IoctlFault> ioctl_faults();

// After the next `after` thread starts of the machine's programs succeed, `count` fail (-1: until
// cleared). False when the machine is off.
bool inject_thread_fault(std::int32_t count = -1, std::int32_t after = 0);

struct ThreadFault {
    std::int32_t after;
    std::int32_t remaining;
};
std::optional<ThreadFault> thread_fault();

// Whether the thread start being made now fails; uses up one start of the fault.
bool take_thread_fault();

}  // namespace platform::sim
