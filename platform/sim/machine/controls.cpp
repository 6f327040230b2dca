#include "platform/sim/controls.h"

#include <algorithm>
#include <cmath>

#include "sim/power/processor_policy.h"
#include "sim/power/system_policy.h"
#include "sim/processes/workload_processes.h"
#include "sim/state/hardware_state.h"
#include "sim/state/readings.h"
#include "sim/thermal/os_cooling.h"
#include "sim/thermal/processor_limit.h"
#include "sim/thermal/scenario.h"
#include "sim/thermal/thermal_model.h"
#include "sim/thermal/thermal_network.h"

namespace platform::sim {
namespace {

std::string percent(double share) {
    return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%";
}

// What holds the processor's frequency where it is, the lowest limit first.
std::string limited_by(const HardwareState& hw, std::uint32_t index) {
    ProcessorLimit limit = processor_limit(hw, index);
    std::string why;
    switch (limit.by) {
        case FrequencyLimit::Pinned:
            return "pinned";
        case FrequencyLimit::ThermalMonitor:
            why = "Thermal Monitor";
            break;
        case FrequencyLimit::Idle:
            why = "idle";
            break;
        case FrequencyLimit::TopPoint:
            why = "top point";
            break;
        case FrequencyLimit::ForcedThrottle:
            why = "forced throttle " + percent(limit.share);
            break;
        case FrequencyLimit::DynamicThrottle:
            why = "dynamic throttle " + percent(limit.share);
            break;
        case FrequencyLimit::FanTolerance:
            why = "fan throttle tolerance " + percent(limit.share);
            break;
        case FrequencyLimit::PassiveCooling:
            why = "passive cooling " + percent(limit.share);
            break;
    }
    if (limit.running < 1.0) why += ", clock modulation " + percent(limit.running);
    return why;
}

SpellReading spell_reading(const ThrottleSpell& spell) {
    if (spell.cause == ThrottleCause::None) return {};
    return {throttle_cause_word(spell.cause), spell.temperature_c, spell.model_s};
}

}  // namespace

std::optional<Reading> parse_reading(const std::string& name) {
    if (name == "dts") return Reading::Dts;
    if (name == "freq") return Reading::Frequency;
    if (name == "tm") return Reading::ThermalMonitor;
    if (name == "duty") return Reading::Duty;
    return std::nullopt;
}

bool force_reading(std::uint32_t processor, Reading reading, std::int32_t value) {
    auto hw = current_hardware();
    if (!hw) return false;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    if (processor >= s.processor_count || value < 0) return false;
    ProcessorState& p = s.processors[processor];
    switch (reading) {
        case Reading::Dts:
            p.forced_dts = std::min(value, 127);
            break;
        case Reading::Frequency:
            p.forced_mhz = value;
            break;
        case Reading::ThermalMonitor:
            p.forced_tm = value ? 1 : 0;
            break;
        case Reading::Duty:
            p.forced_duty = value;
            break;
    }
    return true;
}

void clear_forced_readings() {
    auto hw = current_hardware();
    if (!hw) return;
    HardwareMapping::Lock lock(*hw);
    for (auto& p : hw->state().processors)
        p.forced_dts = p.forced_mhz = p.forced_tm = p.forced_duty = -1;
}

bool set_ac_power(AcPower power) {
    auto hw = current_hardware();
    if (!hw) return false;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    refresh_readings(s, kAllReadings);  // the old source's policies held until now
    s.power_status_fails = power == AcPower::Fail;
    if (power != AcPower::Fail) s.ac_power = power == AcPower::On;
    return true;
}

std::vector<ProcessorReadings> processor_readings() {
    std::vector<ProcessorReadings> out;
    auto hw = current_hardware();
    if (!hw) return out;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    auto workloads = workload_processes(s);
    refresh_readings(s, kProcessorReadings);
    for (std::uint32_t i = 0; i < s.processor_count; ++i) {
        const ProcessorState& p = s.processors[i];
        ProcessorReadings r;
        r.index = i;
        r.temperature_c = p.temperature_c;
        // A host processor without a sensor has no temperature (NaN) and reads 0 below TjMax.
        double below =
            std::isnan(p.temperature_c) ? 0.0 : std::clamp(p.tjmax_c - p.temperature_c, 0.0, 127.0);
        r.readout = p.forced_dts >= 0 ? static_cast<std::uint32_t>(p.forced_dts)
                                      : static_cast<std::uint32_t>(below);
        r.tjmax_c = p.tjmax_c;
        r.mhz = reading_mhz(s, p);
        r.duty = p.forced_duty >= 0 ? static_cast<std::uint32_t>(p.forced_duty)
                                    : static_cast<std::uint32_t>(p.msr_clock_modulation);
        r.thermal_monitor_active = reading_thermal_monitor(s, p);
        r.idle_state = p.idle_state;
        r.load = p.load;
        if (p.forced_dts >= 0) r.forced.push_back("dts");
        if (p.forced_mhz >= 0) r.forced.push_back("freq");
        if (p.forced_tm >= 0) r.forced.push_back("tm");
        if (p.forced_duty >= 0) r.forced.push_back("duty");
        r.limited_by = limited_by(s, i);
        r.first_spell = spell_reading(p.first_spell);
        r.latest_spell = spell_reading(p.latest_spell);
        r.first_busy_s = p.first_busy_s;
        r.first_throttle_s = p.first_throttle_s;
        for (const auto& w : workloads)
            if (w.processor == i)
                r.workloads.push_back(std::to_string(w.pid) + " (level " + std::to_string(w.level) +
                                      ")");
        out.push_back(r);
    }
    return out;
}

std::vector<ZoneReadings> zone_readings() {
    std::vector<ZoneReadings> out;
    auto hw = current_hardware();
    if (!hw) return out;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    refresh_readings(s, kZoneReadings);
    for (std::uint32_t i = 0; i < s.zone_count && i < kMaxZones; ++i)
        out.push_back(
            {i, s.zones[i].name, s.zones[i].temperature_c,
             s.zones[i].passive ? std::max(s.zones[i].passive_share, min_throttle_share(s)) : 1.0});
    return out;
}

std::optional<CoolingReadings> cooling_readings() {
    auto hw = current_hardware();
    if (!hw) return std::nullopt;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    refresh_readings(s, kAllReadings);
    const auto& th = s.thermal;
    CoolingReadings c{th.model_s,
                      th.acceleration,
                      th.ambient_c,
                      th.fan.level,
                      th.fan.level_count,
                      th.fan.failed != 0,
                      th.fan.zone < s.zone_count && s.zones[th.fan.zone].active_count > 0,
                      th.fan.vent_factor,
                      th.sink_c_per_w > 0 ? cooling_resistance(s) : 0.0,
                      th.fan.holding_share,
                      {},
                      0,
                      {}};
    if (th.sink_c_per_w > 0)
        for (std::uint32_t i = 0; i < s.processor_count; ++i)
            if (i == 0 || package_of(s, i) != package_of(s, i - 1))
                c.sink_c.push_back(th.sink_c[package_of(s, i)]);
    for (const auto& e : th.events) {
        if (e.kind == EventKind::None) continue;
        ++c.events_waiting;
        c.events.push_back({e.at_s, event_change_text(e)});
    }
    // Earliest first; of events at one time, the one given first, as they apply.
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const WaitingEvent& a, const WaitingEvent& b) { return a.at_s < b.at_s; });
    c.fan_rpm = fan_rpm(s);
    return c;
}

bool play_events(const std::vector<EventProfile>& events) {
    auto hw = current_hardware();
    if (!hw) return false;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    refresh_readings(s, kAllReadings);
    return add_events(s, events, s.thermal.model_s);
}

}  // namespace platform::sim
