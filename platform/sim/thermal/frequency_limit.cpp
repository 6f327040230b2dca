#include "sim/thermal/frequency_limit.h"

#include <algorithm>

#include "sim/power/processor_policy.h"
#include "sim/power/system_policy.h"
#include "sim/thermal/os_cooling.h"

namespace platform::sim {

FrequencyLimit frequency_limit(const HardwareState& hw, std::uint32_t index) {
    const ProcessorState& p = hw.processors[index];
    double monitor = p.tm_active ? p.tm_share : 1.0;
    double forced = forced_throttle_share(hw), dynamic = dynamic_throttle_share(hw);
    double cooling = os_cooling_share(hw, index);
    double lowest = std::min({monitor, forced, dynamic, cooling});
    if (p.tm_active && monitor <= lowest) return FrequencyLimit::ThermalMonitor;
    if (lowest >= 1.0) return FrequencyLimit::None;
    if (forced == lowest) return FrequencyLimit::ForcedThrottle;
    if (dynamic == lowest)
        return hw.ac_power ? FrequencyLimit::DynamicThrottle : FrequencyLimit::PowerSource;
    return cooling == hw.thermal.fan.holding_share ? FrequencyLimit::FanTolerance
                                                   : FrequencyLimit::PassiveCooling;
}

const char* frequency_limit_name(FrequencyLimit limit) {
    switch (limit) {
        case FrequencyLimit::ThermalMonitor:
            return "Thermal Monitor";
        case FrequencyLimit::PassiveCooling:
            return "passive cooling";
        case FrequencyLimit::FanTolerance:
            return "fan throttle tolerance";
        case FrequencyLimit::ForcedThrottle:
            return "forced throttle";
        case FrequencyLimit::DynamicThrottle:
            return "dynamic throttle";
        case FrequencyLimit::PowerSource:
            return "power source";
        case FrequencyLimit::None:
            break;
    }
    return "none";
}

}  // namespace platform::sim
