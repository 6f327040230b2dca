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

}  // namespace platform::sim
