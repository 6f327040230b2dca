#include "sim/power/battery.h"

namespace platform::sim {

BatteryReading read_battery(const HardwareState& hw) {
    constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
    BatteryReading b;
    const PowerHardwareState& p = hw.power;
    b.present = p.battery_present != 0;
    if (!b.present) {
        b.estimated_seconds = b.full_seconds = kUnknown;
        return b;
    }
    b.capacity_mwh = p.battery_capacity_mwh;
    b.percent = p.battery_percent;
    b.remaining_mwh = static_cast<std::uint32_t>(std::uint64_t{b.capacity_mwh} * b.percent / 100);
    b.low_alert_mwh = b.capacity_mwh / 10;
    b.critical_alert_mwh = static_cast<std::uint32_t>(std::uint64_t{b.capacity_mwh} * 3 / 100);
    if (hw.ac_power) {
        b.charging = b.percent < 100;
        b.rate_mw = b.charging ? kChargeRateMw : 0;
        b.estimated_seconds = b.full_seconds = kUnknown;
        return b;
    }
    b.discharging = true;
    b.rate_mw = kDischargeRateMw;
    auto seconds = [](std::uint32_t mwh) {
        return static_cast<std::uint32_t>(std::uint64_t{mwh} * 3600 / -kDischargeRateMw);
    };
    b.estimated_seconds = seconds(b.remaining_mwh);
    b.full_seconds = seconds(b.capacity_mwh);
    return b;
}

}  // namespace platform::sim
