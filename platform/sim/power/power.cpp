#include "platform/power.h"

#include <cstring>

#include "platform/power_policy.h"
#include "platform/power_records.h"
#include "sim/power/battery.h"
#include "sim/power/policy_shares.h"
#include "sim/power/power_fault.h"
#include "sim/power/power_reports.h"
#include "sim/power/processor_policy.h"
#include "sim/power/system_policy.h"
#include "sim/state/hardware_state.h"
#include "sim/state/le_words.h"
#include "sim/state/readings.h"

namespace platform::power {

std::optional<SystemPowerStatus> get_system_power_status() {
    auto hw = sim::current_hardware();
    if (!hw) return std::nullopt;
    sim::HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    sim::refresh_readings(s, sim::kPowerSupplyReadings);
    if (s.power_status_fails) return std::nullopt;
    sim::BatteryReading b = sim::read_battery(s);
    SystemPowerStatus status;
    status.ACLineStatus = s.ac_power ? 1 : 0;
    if (!b.present) {
        status.BatteryFlag = 128;  // no battery
        status.BatteryLifePercent = 255;
    } else {
        status.BatteryFlag = b.percent > 66   ? 1
                             : b.percent < 5  ? 4
                             : b.percent < 33 ? 2
                                              : 0;  // high, critical, low
        if (b.charging) status.BatteryFlag |= 8;
        status.BatteryLifePercent = static_cast<std::uint8_t>(b.percent);
    }
    status.BatteryLifeTime = b.estimated_seconds;
    status.BatteryFullLifeTime = b.full_seconds;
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
    if (sim::power_call_fails(s, level)) return STATUS_UNSUCCESSFUL;
    auto policy = current ? sim::current_system_policy(s)
                          : std::span<std::uint8_t>(s.system_policy[level == SystemPowerPolicyDc],
                                                    SystemPowerPolicySize);
    if (!in.empty()) {
        if (sim::get32(in, SppRevision) != SystemPowerPolicyRevision)
            return STATUS_INVALID_PARAMETER;
        sim::refresh_readings(s, sim::kAllReadings);  // the old throttle held until now
        std::memcpy(policy.data(), in.data(), SystemPowerPolicySize);
    }
    if (!out.empty()) std::memcpy(out.data(), policy.data(), SystemPowerPolicySize);
    return STATUS_SUCCESS;
}

// The processor power policy of a source, read and written as the system one is.
std::uint32_t processor_policy(sim::HardwareState& s, std::uint32_t level,
                               std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    if (!in.empty() && in.size() != ProcessorPowerPolicySize) return STATUS_INVALID_PARAMETER;
    if (in.empty() && out.empty()) return STATUS_BUFFER_TOO_SMALL;
    if (!out.empty() && out.size() < ProcessorPowerPolicySize) return STATUS_BUFFER_TOO_SMALL;
    if (out.size() > ProcessorPowerPolicySize) return STATUS_INVALID_PARAMETER;
    if (sim::power_call_fails(s, level)) return STATUS_UNSUCCESSFUL;
    auto* policy = s.processor_policy[level == ProcessorPowerPolicyAc ? 0 : 1];
    if (!in.empty()) {
        if (!sim::valid_processor_policy(in)) return STATUS_INVALID_PARAMETER;
        sim::refresh_readings(s, sim::kAllReadings);  // the old dynamic throttle held until now
        std::memcpy(policy, in.data(), ProcessorPowerPolicySize);
    }
    if (!out.empty()) std::memcpy(out.data(), policy, ProcessorPowerPolicySize);
    return STATUS_SUCCESS;
}

// One record per processor; an output with room for more is fine, one for fewer is too small.
std::uint32_t processor_information(sim::HardwareState& s, std::span<const std::uint8_t> in,
                                    std::span<std::uint8_t> out) {
    if (!in.empty()) return STATUS_INVALID_PARAMETER;
    if (out.size() < s.processor_count * ProcessorPowerInformationSize)
        return STATUS_BUFFER_TOO_SMALL;
    if (sim::power_call_fails(s, ProcessorInformation)) return STATUS_UNSUCCESSFUL;
    sim::refresh_readings(s, sim::kProcessorReadings);
    for (std::uint32_t i = 0; i < s.processor_count; ++i) {
        const sim::ProcessorState& p = s.processors[i];
        auto r = out.subspan(i * ProcessorPowerInformationSize, ProcessorPowerInformationSize);
        sim::put32(r, PpiNumber, i);
        sim::put32(r, PpiMaxMhz, p.max_mhz);
        sim::put32(r, PpiCurrentMhz, sim::reading_mhz(s, p));
        sim::put32(r, PpiMhzLimit, sim::mhz_limit(s, p));
        sim::put32(r, PpiMaxIdleState, s.thermal.idle_cstate);
        sim::put32(r, PpiCurrentIdleState, p.idle_state);
    }
    return STATUS_SUCCESS;
}

// A read-only level: no input, exactly its record out.
template <class Fill>
std::uint32_t read_only(sim::HardwareState& s, std::uint32_t level, std::size_t size,
                        std::span<const std::uint8_t> in, std::span<std::uint8_t> out, Fill fill) {
    if (!in.empty()) return STATUS_INVALID_PARAMETER;
    if (out.size() < size) return STATUS_BUFFER_TOO_SMALL;
    if (out.size() > size) return STATUS_INVALID_PARAMETER;
    if (sim::power_call_fails(s, level)) return STATUS_UNSUCCESSFUL;
    sim::refresh_readings(s, sim::kAllReadings);
    fill(out);
    return STATUS_SUCCESS;
}

}  // namespace

std::uint32_t call_power_information(std::uint32_t level, std::span<const std::uint8_t> in,
                                     std::span<std::uint8_t> out) {
    auto hw = sim::current_hardware();
    if (!hw) return STATUS_INVALID_PARAMETER;
    sim::HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    switch (level) {
        case SystemPowerPolicyAc:
        case SystemPowerPolicyDc:
        case SystemPowerPolicyCurrent:
            return system_policy(s, level, in, out);
        case ProcessorPowerPolicyAc:
        case ProcessorPowerPolicyDc:
            return processor_policy(s, level, in, out);
        case ProcessorInformation:
            return processor_information(s, in, out);
        case SystemPowerCapabilities:
            return read_only(s, level, SystemPowerCapabilitiesSize, in, out,
                             [&](auto r) { sim::fill_power_capabilities(r, s); });
        case SystemBatteryState:
            return read_only(s, level, SystemBatteryStateSize, in, out,
                             [&](auto r) { sim::fill_battery_state(r, s); });
        case SystemPowerInformation:
            return read_only(s, level, SystemPowerInformationSize, in, out,
                             [&](auto r) { sim::fill_power_information(r, s); });
        case AdministratorPowerPolicy:
            return read_only(s, level, AdministratorPowerPolicySize, in, out,
                             [&](auto r) { sim::fill_administrator_policy(r, s); });
        case ProcessorPowerPolicyCurrent:
            return read_only(s, level, ProcessorPowerPolicySize, in, out, [&](auto r) {
                auto policy = sim::current_processor_policy(s);
                std::memcpy(r.data(), policy.data(), ProcessorPowerPolicySize);
            });
        default:
            return STATUS_INVALID_PARAMETER;
    }
}

}  // namespace platform::power
