#include "sim/power/system_policy.h"

#include <algorithm>
#include <cstring>

#include "platform/power_policy.h"
#include "sim/state/le_words.h"

namespace platform::sim {
namespace {

using namespace platform::power;

void put_action(std::span<std::uint8_t> r, std::size_t at, std::uint32_t action,
                std::uint32_t flags, std::uint32_t event) {
    put32(r, at + ApAction, action);
    put32(r, at + ApFlags, flags);
    put32(r, at + ApEventCode, event);
}

void put_level(std::span<std::uint8_t> r, std::size_t index, bool enable,
               std::uint32_t battery_percent, std::uint32_t action, std::uint32_t event,
               std::uint32_t min_state) {
    std::size_t at = SppDischargePolicy + index * SystemPowerLevelSize;
    r[at + SplEnable] = enable ? 1 : 0;
    put32(r, at + SplBatteryLevel, battery_percent);
    put_action(r, at + SplPowerPolicy, action, 0, event);
    put32(r, at + SplMinSystemState, min_state);
}

constexpr std::uint32_t kQueryAllowed = 0x00000001, kUiAllowed = 0x00000002;
constexpr std::uint32_t kUserNotify = 0x00000003;  // a battery alarm shows a text and sounds

}  // namespace

void fill_system_policy(std::span<std::uint8_t> r, const PowerPolicyProfile& p, bool ac) {
    std::fill(r.begin(), r.end(), std::uint8_t{0});
    put32(r, SppRevision, SystemPowerPolicyRevision);
    put_action(r, SppPowerButton, PowerActionShutdownOff, kQueryAllowed | kUiAllowed, 0);
    put_action(r, SppSleepButton, PowerActionSleep, kQueryAllowed | kUiAllowed, 0);
    put_action(r, SppLidClose, ac ? PowerActionNone : PowerActionSleep, kQueryAllowed | kUiAllowed,
               0);
    put32(r, SppLidOpenWake, PowerSystemWorking);
    put_action(r, SppIdle, PowerActionSleep, kQueryAllowed | kUiAllowed, 0);
    put32(r, SppIdleTimeout, ac ? 0 : 1200);  // seconds; 0: never
    r[SppIdleSensitivity] = 50;
    r[SppDynamicThrottle] = static_cast<std::uint8_t>(p.dynamic_throttle);
    put32(r, SppMinSleep, PowerSystemSleeping1);
    put32(r, SppMaxSleep, PowerSystemSleeping3);
    put32(r, SppReducedLatencySleep, PowerSystemSleeping1);
    put32(r, SppWinLogonFlags, 1);  // lock the workstation on resume
    put32(r, SppDozeS4Timeout, ac ? 0 : 3600);
    put32(r, SppBroadcastCapacityResolution, 25);
    put_level(r, 0, true, 10, PowerActionNone, kUserNotify, PowerSystemSleeping1);  // low battery
    put_level(r, 1, true, 3, PowerActionHibernate, kUserNotify, PowerSystemHibernate);  // critical
    put32(r, SppVideoTimeout, ac ? 1200 : 300);
    put32(r, SppSpindownTimeout, ac ? 0 : 600);
    r[SppOptimizeForPower] = ac ? 0 : 1;
    r[SppFanThrottleTolerance] = static_cast<std::uint8_t>(p.fan_throttle_tolerance);
    r[SppForcedThrottle] = static_cast<std::uint8_t>(p.forced_throttle);
    r[SppMinThrottle] = static_cast<std::uint8_t>(p.min_throttle);
    put_action(r, SppOverThrottled, PowerActionNone, 0, 0);
}

std::span<std::uint8_t> current_system_policy(HardwareState& hw) {
    return {hw.system_policy[hw.ac_power ? 0 : 1], kSystemPolicySize};
}

double forced_throttle_share(const HardwareState& hw) {
    // A written record may hold any byte; the processors cannot run faster than their top
    // point nor stop altogether.
    std::uint32_t percent = hw.system_policy[hw.ac_power ? 0 : 1][SppForcedThrottle];
    return std::clamp(percent, 1u, 100u) / 100.0;
}

}  // namespace platform::sim
