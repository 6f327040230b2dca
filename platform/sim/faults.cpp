#include "platform/sim/faults.h"

#include "sim/hardware_state.h"

namespace platform::sim {

bool inject_ioctl_fault(std::uint32_t code, std::int32_t count) {
    auto hw = current_hardware();
    if (!hw || count == 0) return false;
    HardwareMapping::Lock lock(*hw);
    for (auto& f : hw->state().faults) {
        if (f.in_use && f.code != code) continue;
        f = {1, code, count};
        return true;
    }
    return false;
}

void clear_faults() {
    auto hw = current_hardware();
    if (!hw) return;
    HardwareMapping::Lock lock(*hw);
    for (auto& f : hw->state().faults) f = {};
    hw->state().thread_fault = {};
}

std::vector<IoctlFault> ioctl_faults() {
    std::vector<IoctlFault> out;
    auto hw = current_hardware();
    if (!hw) return out;
    HardwareMapping::Lock lock(*hw);
    for (const auto& f : hw->state().faults)
        if (f.in_use) out.push_back({f.code, f.remaining});
    return out;
}

bool inject_thread_fault(std::int32_t count, std::int32_t after) {
    auto hw = current_hardware();
    if (!hw || count == 0 || after < 0) return false;
    HardwareMapping::Lock lock(*hw);
    hw->state().thread_fault = {after, count};
    return true;
}

std::optional<ThreadFault> thread_fault() {
    auto hw = current_hardware();
    if (!hw) return std::nullopt;
    HardwareMapping::Lock lock(*hw);
    const auto& f = hw->state().thread_fault;
    if (f.remaining == 0) return std::nullopt;
    return ThreadFault{f.skip, f.remaining};
}

bool take_thread_fault() {
    auto hw = current_hardware();
    if (!hw) return false;
    HardwareMapping::Lock lock(*hw);
    auto& f = hw->state().thread_fault;
    if (f.remaining == 0) return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    if (f.remaining > 0) --f.remaining;
    return true;
}

}  // namespace platform::sim
