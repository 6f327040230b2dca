// Faults injected into the machine so that every failure path can be reached: a driver control
// code that fails, a thread that cannot be started, WMI that cannot be opened, a power-information
// call that fails.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/export.h"

namespace platform::sim {

// `code` fails its next `count` requests (-1: until cleared). False when the machine is off or
// holds as many faults as it can.
PLATFORM_API bool inject_ioctl_fault(std::uint32_t code, std::int32_t count = -1);
PLATFORM_API void clear_faults();

struct IoctlFault {
    std::uint32_t code;
    std::int32_t remaining;
};
PLATFORM_API std::vector<IoctlFault> ioctl_faults();

// Calls of a kind that can be made to fail, each counted on its own: the programs' thread
// starts, WMI block opens, and the power-information calls (every well-formed one, of any level:
// the policies read and written, the records read).
enum class Call { ThreadStart, WmiOpen, PowerPolicy };

// After the next `after` calls of the kind succeed, `count` fail (-1: until cleared). False when
// the machine is off.
PLATFORM_API bool inject_call_fault(Call call, std::int32_t count = -1, std::int32_t after = 0);

struct CallFault {
    std::int32_t after;
    std::int32_t remaining;
    std::optional<std::uint32_t> level;  // the power fault's one level; none: every level
};
PLATFORM_API std::optional<CallFault> call_fault(Call call);

// Whether the call being made now fails; uses up one call of the fault.
PLATFORM_API bool take_call_fault(Call call);

// The thread starts' fault, by its older names.
using ThreadFault = CallFault;
inline bool inject_thread_fault(std::int32_t count = -1, std::int32_t after = 0) {
    return inject_call_fault(Call::ThreadStart, count, after);
}
inline std::optional<ThreadFault> thread_fault() {
    return call_fault(Call::ThreadStart);
}
inline bool take_thread_fault() {
    return take_call_fault(Call::ThreadStart);
}

// WMI opens fail as when WMI does not answer; power-information calls answer
// STATUS_UNSUCCESSFUL.
inline bool inject_wmi_fault(std::int32_t count = -1, std::int32_t after = 0) {
    return inject_call_fault(Call::WmiOpen, count, after);
}
inline bool inject_power_fault(std::int32_t count = -1, std::int32_t after = 0) {
    return inject_call_fault(Call::PowerPolicy, count, after);
}

// The power fault counting only the well-formed calls of one power-information level (any level
// the power manager answers: 0, 1, 4, 5, 8, 9, 11, 12, 18, 19, 22); it replaces the fault of every
// level, as there is one power fault. False for another level.
PLATFORM_API bool inject_power_level_fault(std::uint32_t level, std::int32_t count = -1,
                                           std::int32_t after = 0);

}  // namespace platform::sim
