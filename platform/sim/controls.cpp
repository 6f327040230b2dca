#include "platform/sim/controls.h"

#include <algorithm>

#include "sim/hardware_state.h"
#include "sim/thermal_model.h"

namespace platform::sim {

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
    // Negative values are refused because they would read as "not forced"; 0 is a valid forced
    // value.
    if (processor >= s.processor_count || value < 0) return false;
    ProcessorState& p = s.processors[processor];
    switch (reading) {
        case Reading::Dts:
            // Capped at 127, the same ceiling processor_readings puts on the modelled readout: 200
            // is stored as 127.
            p.forced_dts = std::min(value, 127);
            break;
        case Reading::Frequency:
            p.forced_mhz = value;
            break;
        case Reading::ThermalMonitor:
            // Any nonzero value counts as active.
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
    // The loop covers the whole processors array, not just the first processor_count entries.
    HardwareMapping::Lock lock(*hw);
    for (auto& p : hw->state().processors)
        p.forced_dts = p.forced_mhz = p.forced_tm = p.forced_duty = -1;
}

bool set_ac_power(AcPower power) {
    auto hw = current_hardware();
    if (!hw) return false;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    advance_model(s);  // the old source's policies held until now
    s.power_status_fails = power == AcPower::Fail;
    // Fail leaves ac_power as it was, so the model keeps its last source; On or Off also clears
    // the failure flag set above.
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
    advance_model(s);
    for (std::uint32_t i = 0; i < s.processor_count; ++i) {
        const ProcessorState& p = s.processors[i];
        ProcessorReadings r;
        r.index = i;
        r.temperature_c = p.temperature_c;
        double below = std::clamp(p.tjmax_c - p.temperature_c, 0.0, 127.0);
        r.readout = p.forced_dts >= 0 ? static_cast<std::uint32_t>(p.forced_dts)
                                      : static_cast<std::uint32_t>(below);
        r.tjmax_c = p.tjmax_c;
        r.mhz = effective_mhz(s, p);
        r.duty = p.forced_duty >= 0 ? static_cast<std::uint32_t>(p.forced_duty)
                                    : static_cast<std::uint32_t>(p.msr_clock_modulation);
        r.thermal_monitor_active = thermal_monitor_active(p);
        r.idle_state = p.idle_state;
        r.load = p.load;
        if (p.forced_dts >= 0) r.forced.push_back("dts");
        if (p.forced_mhz >= 0) r.forced.push_back("freq");
        if (p.forced_tm >= 0) r.forced.push_back("tm");
        if (p.forced_duty >= 0) r.forced.push_back("duty");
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
    advance_model(s);
    // The kMaxZones test bounds the index even if the shared zone_count is larger.
    for (std::uint32_t i = 0; i < s.zone_count && i < kMaxZones; ++i)
        out.push_back({i, s.zones[i].name, s.zones[i].temperature_c});
    return out;
}

}  // namespace platform::sim
