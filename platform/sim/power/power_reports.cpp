#include "sim/power/power_reports.h"

#include <algorithm>
#include <cmath>

#include "platform/power_records.h"
#include "sim/power/battery.h"
#include "sim/power/system_policy.h"
#include "sim/state/le_words.h"

namespace platform::sim {
namespace {

using namespace platform::power;

bool supports(const HardwareState& hw, std::uint32_t s) {
    return (hw.power.sleep_states >> s) & 1;
}

// SYSTEM_POWER_STATE of S(n): S1 is PowerSystemSleeping1.
std::uint32_t power_state(std::uint32_t s) {
    return s + 1;
}

// The lightest or the deepest supported S-state of first..last, as a power state.
std::uint32_t lightest(const HardwareState& hw, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t s = first; s <= last; ++s)
        if (supports(hw, s)) return power_state(s);
    return PowerSystemUnspecified;
}
std::uint32_t deepest(const HardwareState& hw, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t s = last; s >= first; --s)
        if (supports(hw, s)) return power_state(s);
    return PowerSystemUnspecified;
}

void fill(std::span<std::uint8_t> r) {
    std::fill(r.begin(), r.end(), std::uint8_t{0});
}

}  // namespace

void fill_power_capabilities(std::span<std::uint8_t> r, const HardwareState& hw) {
    fill(r);
    r[SpcPowerButtonPresent] = r[SpcSleepButtonPresent] = r[SpcLidPresent] = 1;
    for (std::uint32_t s = 1; s <= 5; ++s) r[SpcSystemS1 + s - 1] = supports(hw, s) ? 1 : 0;
    r[SpcHiberFilePresent] = supports(hw, 4) ? 1 : 0;
    r[SpcFullWake] = 1;
    r[SpcVideoDimPresent] = 1;
    r[SpcThermalControl] = 1;
    r[SpcProcessorThrottle] = 1;
    r[SpcProcessorMinThrottle] = static_cast<std::uint8_t>(hw.power.processor_min_throttle);
    r[SpcProcessorMaxThrottle] = 100;
    r[SpcDiskSpinDown] = 1;
    BatteryReading battery = read_battery(hw);
    r[SpcSystemBatteriesPresent] = battery.present ? 1 : 0;
    if (battery.present) {
        put32(r, SpcBatteryScale + BrsGranularity, 10);
        put32(r, SpcBatteryScale + BrsCapacity, battery.capacity_mwh);
    }
    // The deepest sleep the lid, the clock and AC power wake the notebook from; any device wakes
    // it from the lightest.
    std::uint32_t wake = deepest(hw, 1, 3);
    put32(r, SpcAcOnLineWake, wake);
    put32(r, SpcSoftLidWake, wake);
    put32(r, SpcRtcWake, wake);
    put32(r, SpcMinDeviceWakeState, lightest(hw, 1, 3));
    put32(r, SpcDefaultLowLatencyWake, PowerSystemUnspecified);
}

void fill_battery_state(std::span<std::uint8_t> r, const HardwareState& hw) {
    fill(r);
    BatteryReading b = read_battery(hw);
    r[SbsAcOnLine] = hw.ac_power ? 1 : 0;
    r[SbsBatteryPresent] = b.present ? 1 : 0;
    r[SbsCharging] = b.charging ? 1 : 0;
    r[SbsDischarging] = b.discharging ? 1 : 0;
    put32(r, SbsMaxCapacity, b.capacity_mwh);
    put32(r, SbsRemainingCapacity, b.remaining_mwh);
    put32(r, SbsRate, static_cast<std::uint32_t>(b.rate_mw));
    put32(r, SbsEstimatedTime, b.estimated_seconds);
    put32(r, SbsDefaultAlert1, b.low_alert_mwh);
    put32(r, SbsDefaultAlert2, b.critical_alert_mwh);
}

void fill_power_information(std::span<std::uint8_t> r, HardwareState& hw) {
    fill(r);
    auto policy = current_system_policy(hw);
    double load = 0;
    for (std::uint32_t i = 0; i < hw.processor_count; ++i) load += hw.processors[i].load;
    if (hw.processor_count) load /= hw.processor_count;
    put32(r, SpiMaxIdlenessAllowed, policy[SppIdleSensitivity]);
    put32(r, SpiIdleness,
          static_cast<std::uint32_t>(std::lround(100 * (1 - std::clamp(load, 0.0, 1.0)))));
    put32(r, SpiTimeRemaining,
          get32(policy, SppIdleTimeout));  // nobody uses the machine: the whole timeout
    r[SpiCoolingMode] = hw.power.passive_cooling ? PO_TZ_PASSIVE : PO_TZ_ACTIVE;
}

void fill_administrator_policy(std::span<std::uint8_t> r, const HardwareState& hw) {
    fill(r);
    put32(r, AppMinSleep, lightest(hw, 1, 4));
    put32(r, AppMaxSleep, deepest(hw, 1, 4));
    // The administrator leaves the timeouts to the user.
    put32(r, AppMinVideoTimeout, 0);
    put32(r, AppMaxVideoTimeout, 0xFFFFFFFF);
    put32(r, AppMinSpindownTimeout, 0);
    put32(r, AppMaxSpindownTimeout, 0xFFFFFFFF);
}

}  // namespace platform::sim
