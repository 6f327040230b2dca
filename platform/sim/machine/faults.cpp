#include "platform/sim/faults.h"

#include "sim/power/power_fault.h"
#include "sim/state/hardware_state.h"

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
    hw->state().thread_fault = hw->state().wmi_fault = hw->state().power_fault = {};
    hw->state().power_fault_level = kEveryPowerCall;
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
        case Call::WmiOpen:
            return s.wmi_fault;
        case Call::PowerPolicy:
            return s.power_fault;
        case Call::ThreadStart:
            break;
    }
    return s.thread_fault;
}

bool inject(Call call, std::int32_t count, std::int32_t after, std::int32_t power_level) {
    auto hw = current_hardware();
    if (!hw || count == 0 || after < 0) return false;
    HardwareMapping::Lock lock(*hw);
    state_of(hw->state(), call) = {after, count};
    if (call == Call::PowerPolicy) hw->state().power_fault_level = power_level;
    return true;
}

}  // namespace

bool inject_call_fault(Call call, std::int32_t count, std::int32_t after) {
    return inject(call, count, after, kEveryPowerCall);
}

bool inject_power_level_fault(std::uint32_t level, std::int32_t count, std::int32_t after) {
    return is_power_level(level) &&
           inject(Call::PowerPolicy, count, after, static_cast<std::int32_t>(level));
}

std::optional<CallFault> call_fault(Call call) {
    auto hw = current_hardware();
    if (!hw) return std::nullopt;
    HardwareMapping::Lock lock(*hw);
    const auto& s = hw->state();
    const auto& f = state_of(hw->state(), call);
    if (f.remaining == 0) return std::nullopt;
    CallFault fault{f.skip, f.remaining, std::nullopt};
    if (call == Call::PowerPolicy && s.power_fault_level != kEveryPowerCall)
        fault.level = static_cast<std::uint32_t>(s.power_fault_level);
    return fault;
}

bool take_call_fault(Call call) {
    auto hw = current_hardware();
    if (!hw) return false;
    HardwareMapping::Lock lock(*hw);
    return take_call(state_of(hw->state(), call));
}

}  // namespace platform::sim
