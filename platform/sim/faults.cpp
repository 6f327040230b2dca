#include "platform/sim/faults.h"

#include "sim/hardware_state.h"

namespace platform::sim {

// A count of 2 fails the next two matching requests; a negative count lasts until cleared, since
// the device counts down only positive ones.
bool inject_ioctl_fault(std::uint32_t code, std::int32_t count) {
    auto hw = current_hardware();
    if (!hw || count == 0) return false;
    HardwareMapping::Lock lock(*hw);
    for (auto& f : hw->state().faults) {
        // Takes the first slot that is free or already holds this code; the new count replaces the
        // old, it is not added.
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
    hw->state().thread_fault = hw->state().wmi_fault = hw->state().power_fault = {};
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

namespace {

CallFaultState& state_of(HardwareState& s, Call call) {
    switch (call) {
        case Call::WmiOpen: return s.wmi_fault;
        case Call::PowerPolicy: return s.power_fault;
        case Call::ThreadStart: break;
    }
    return s.thread_fault;
}

}  // namespace

bool inject_call_fault(Call call, std::int32_t count, std::int32_t after) {
    auto hw = current_hardware();
    if (!hw || count == 0 || after < 0) return false;
    HardwareMapping::Lock lock(*hw);
    state_of(hw->state(), call) = {after, count};
    return true;
}

std::optional<CallFault> call_fault(Call call) {
    auto hw = current_hardware();
    if (!hw) return std::nullopt;
    HardwareMapping::Lock lock(*hw);
    const auto& f = state_of(hw->state(), call);
    if (f.remaining == 0) return std::nullopt;
    return CallFault{f.skip, f.remaining};
}

bool take_call_fault(Call call) {
    auto hw = current_hardware();
    if (!hw) return false;
    HardwareMapping::Lock lock(*hw);
    return take_call(state_of(hw->state(), call));
}

}  // namespace platform::sim
