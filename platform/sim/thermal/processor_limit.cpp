#include "sim/thermal/processor_limit.h"

#include <algorithm>

#include "sim/power/processor_policy.h"
#include "sim/power/system_policy.h"
#include "sim/processes/workload_loads.h"
#include "sim/state/readings.h"
#include "sim/state/throttle_spell.h"
#include "sim/thermal/os_cooling.h"
#include "sim/thermal/thermal_model.h"

namespace platform::sim {

ProcessorLimit processor_limit(const HardwareState& hw, std::uint32_t index) {
    const ProcessorState& p = hw.processors[index];
    const double running = running_share(hw, p);
    if (p.forced_mhz >= 0)
        return {FrequencyLimit::Pinned,
                std::min(1.0, p.forced_mhz / std::max(1.0, p.max_mhz * 1.0)), running};
    if (reading_thermal_monitor(hw, p)) return {FrequencyLimit::ThermalMonitor, 0.5, running};
    if (p.load <= kBusyLoad) return {FrequencyLimit::Idle, 1.0, running};
    double dynamic = dynamic_throttle_share(hw), forced = forced_throttle_share(hw);
    double cooling = os_cooling_share(hw, index);
    double lowest = std::min({dynamic, forced, cooling});
    if (lowest >= 1.0) return {FrequencyLimit::TopPoint, 1.0, running};
    if (lowest == forced) return {FrequencyLimit::ForcedThrottle, forced, running};
    if (lowest == dynamic) return {FrequencyLimit::DynamicThrottle, dynamic, running};
    return {cooling == hw.thermal.fan.holding_share ? FrequencyLimit::FanTolerance
                                                    : FrequencyLimit::PassiveCooling,
            cooling, running};
}

ThrottleCause throttle_cause(const HardwareState& hw, std::uint32_t index) {
    const ProcessorState& p = hw.processors[index];
    if (p.load <= kBusyLoad) return ThrottleCause::None;
    ProcessorLimit limit = processor_limit(hw, index);
    // A policy's throttle on battery is the power source's doing: on the line it may not act.
    const bool battery = hw.ac_power == 0;
    switch (limit.by) {
        case FrequencyLimit::Pinned:
            if (limit.share < 1.0) return ThrottleCause::PinnedFrequency;
            break;
        case FrequencyLimit::ThermalMonitor:
            return ThrottleCause::ThermalMonitor;
        case FrequencyLimit::PassiveCooling:
            return ThrottleCause::PassiveCooling;
        case FrequencyLimit::FanTolerance:
            return ThrottleCause::FanTolerance;
        case FrequencyLimit::ForcedThrottle:
            return battery ? ThrottleCause::BatteryPolicy : ThrottleCause::ForcedThrottle;
        case FrequencyLimit::DynamicThrottle:
            return battery ? ThrottleCause::BatteryPolicy : ThrottleCause::DynamicThrottle;
        case FrequencyLimit::TopPoint:
        case FrequencyLimit::Idle:
            break;
    }
    // A duty pinned from the lab is read as modulation engaged, as a program would read it.
    bool modulated = limit.running < 1.0 || p.forced_duty > 0;
    return modulated ? ThrottleCause::ClockModulation : ThrottleCause::None;
}

const char* throttle_cause_word(ThrottleCause cause) {
    switch (cause) {
        case ThrottleCause::None:
            break;
        case ThrottleCause::ThermalMonitor:
            return "Thermal Monitor";
        case ThrottleCause::PassiveCooling:
            return "passive cooling";
        case ThrottleCause::FanTolerance:
            return "fan throttle tolerance";
        case ThrottleCause::ForcedThrottle:
            return "forced throttle";
        case ThrottleCause::DynamicThrottle:
            return "dynamic throttle";
        case ThrottleCause::BatteryPolicy:
            return "battery policy";
        case ThrottleCause::ClockModulation:
            return "clock modulation";
        case ThrottleCause::PinnedFrequency:
            return "pinned frequency";
        case ThrottleCause::FrequencyCap:
            return "frequency cap";
    }
    return "none";
}

void note_throttle_spell(HardwareState& hw, std::uint32_t index) {
    ProcessorState& p = hw.processors[index];
    if (spell_awaits_slowing(p, p.load > kBusyLoad))
        note_slowing(p, throttle_cause(hw, index), hw.thermal.model_s);
}

}  // namespace platform::sim
