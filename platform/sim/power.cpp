#include "platform/power.h"

#include <cstring>

#include "platform/power_policy.h"
#include "sim/hardware_state.h"
#include "sim/le_words.h"
#include "sim/system_policy.h"
#include "sim/thermal_model.h"

namespace platform::power {

std::optional<SystemPowerStatus> get_system_power_status() {
    auto hw = sim::current_hardware();
    if (!hw) return std::nullopt;
    sim::HardwareMapping::Lock lock(*hw);
    const auto& s = hw->state();
    if (s.power_status_fails) return std::nullopt;
    SystemPowerStatus status;
    status.ACLineStatus = s.ac_power ? 1 : 0;
    status.BatteryFlag = s.ac_power ? 8 : 1;  // charging / high
    status.BatteryLifePercent = 100;
    status.BatteryLifeTime = status.BatteryFullLifeTime = s.ac_power ? 0xFFFFFFFF : 10800;
    return status;
}

namespace {

// The system power policy of a source: read with no input, written with the whole record in,
// which comes back out. Sizes are checked before anything is written; the output is empty or
// exactly one record.
std::uint32_t system_policy(sim::HardwareState& s, std::uint32_t level,
                            std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    bool current = level == SystemPowerPolicyCurrent;
    if (!in.empty() && (current || in.size() != SystemPowerPolicySize))
        return STATUS_INVALID_PARAMETER;
    if (in.empty() && out.empty()) return STATUS_BUFFER_TOO_SMALL;
    if (!out.empty() && out.size() < SystemPowerPolicySize) return STATUS_BUFFER_TOO_SMALL;
    if (out.size() > SystemPowerPolicySize) return STATUS_INVALID_PARAMETER;
    if (sim::take_call(s.power_fault)) return STATUS_UNSUCCESSFUL;
    auto policy = current ? sim::current_system_policy(s)
                          : std::span<std::uint8_t>(s.system_policy[level == SystemPowerPolicyDc],
                                                    SystemPowerPolicySize);
    if (!in.empty()) {
        if (sim::get32(in, SppRevision) != SystemPowerPolicyRevision) return STATUS_INVALID_PARAMETER;
        sim::advance_model(s);  // the old throttle held until now
        std::memcpy(policy.data(), in.data(), SystemPowerPolicySize);
    }
    if (!out.empty()) std::memcpy(out.data(), policy.data(), SystemPowerPolicySize);
    return STATUS_SUCCESS;
}

}  // namespace

std::uint32_t call_power_information(std::uint32_t level, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    auto hw = sim::current_hardware();
    if (!hw) return STATUS_INVALID_PARAMETER;
    sim::HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    if (level == SystemPowerPolicyAc || level == SystemPowerPolicyDc ||
        level == SystemPowerPolicyCurrent)
        return system_policy(s, level, in, out);
    if (level == ProcessorInformation) {
        if (!in.empty() || out.size() < s.processor_count * ProcessorPowerInformationSize) return STATUS_BUFFER_TOO_SMALL;
        sim::advance_model(s);
        for (std::uint32_t i = 0; i < s.processor_count; ++i) {
            const sim::ProcessorState& p = s.processors[i];
            auto r = out.subspan(i * ProcessorPowerInformationSize, ProcessorPowerInformationSize);
            sim::put32(r, 0, i);
            sim::put32(r, 4, p.max_mhz);
            sim::put32(r, 8, sim::effective_mhz(s, p));
            sim::put32(r, 12, p.max_mhz);
            sim::put32(r, 16, s.thermal.idle_cstate);
            sim::put32(r, 20, p.idle_state);
        }
        return STATUS_SUCCESS;
    }
    if (level == ProcessorPowerPolicyAc || level == ProcessorPowerPolicyDc) {
        auto& policy = s.processor_policy[level == ProcessorPowerPolicyAc ? 0 : 1];
        if (!in.empty()) {
            if (in.size() != ProcessorPowerPolicySize) return STATUS_INVALID_PARAMETER;
            std::memcpy(policy, in.data(), ProcessorPowerPolicySize);
        }
        if (out.empty()) return STATUS_SUCCESS;
        if (out.size() < ProcessorPowerPolicySize) return STATUS_BUFFER_TOO_SMALL;
        std::memcpy(out.data(), policy, ProcessorPowerPolicySize);
        return STATUS_SUCCESS;
    }
    return STATUS_INVALID_PARAMETER;
}

}  // namespace platform::power
