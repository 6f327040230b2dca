// The notebook's battery: its charge stays where the profile put it; it charges on AC when not
// full and discharges at the platform's draw on battery.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

inline constexpr std::int32_t kDischargeRateMw = -15000;  // the notebook's draw on battery
inline constexpr std::int32_t kChargeRateMw = 20000;

struct BatteryReading {
    bool present = false, charging = false, discharging = false;
    std::uint32_t capacity_mwh = 0, remaining_mwh = 0, percent = 0;
    std::int32_t rate_mw = 0;             // below 0 discharging
    std::uint32_t estimated_seconds = 0;  // 0xFFFFFFFF: unknown (on AC)
    std::uint32_t full_seconds = 0;       // a full battery's time on battery; unknown on AC
    std::uint32_t low_alert_mwh = 0, critical_alert_mwh = 0;  // the 10 and 3 percent levels
};

BatteryReading read_battery(const HardwareState& hw);

}  // namespace platform::sim
