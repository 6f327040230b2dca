// Faults injected into the machine so that every failure path can be reached: a driver control
// code that fails.
#pragma once

#include <cstdint>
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

}  // namespace platform::sim
