#include "sim/thermal/thermal_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "sim/power/policy_shares.h"
#include "sim/processes/workload_loads.h"
#include "sim/state/registers.h"
#include "sim/thermal/thermal_network.h"

namespace platform::sim {
namespace {

constexpr std::uint64_t kLoadPeriodUs = 250'000;
constexpr std::uint64_t kQuantumUs = 1'000;

std::uint64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The share of the clock a modulation register lets run: its duty in parts of 2^width.
double share_of(std::uint64_t value, reg::Field enable, reg::Field duty) {
    if (!enable.set_in(value) || duty.width == 0) return 1.0;
    std::uint64_t parts = duty.get(value);
    return parts == 0 ? 1.0 : static_cast<double>(parts) / (1u << duty.width);
}

// The workloads' loads, and the idle state they leave each processor in.
void measure_loads(HardwareState& hw, std::uint64_t now) {
    measure_workload_loads(hw, now);
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        hw.processors[i].idle_state =
            hw.processors[i].load > kBusyLoad ? 0 : hw.thermal.idle_cstate;
}

}  // namespace

double running_share(const HardwareState& hw, const ProcessorState& p) {
    return share_of(static_cast<std::uint32_t>(p.msr_clock_modulation), reg::kModulationEnable,
                    reg::kModulationDuty) *
           share_of(hw.chipset.processor_control, reg::kControlThrottleEnable,
                    {hw.chipset.duty_offset, hw.chipset.duty_width});
}

bool thermal_monitor_active(const ProcessorState& p) {
    return p.forced_tm >= 0 ? p.forced_tm != 0 : p.tm_active != 0;
}

std::uint32_t effective_mhz(const HardwareState& hw, const ProcessorState& p) {
    if (p.forced_mhz >= 0) return static_cast<std::uint32_t>(p.forced_mhz);
    // The top operating point under load, the lowest (half) when idle or when the Thermal
    // Monitor is pinned on; never above what the Thermal Monitor's regulation, the power
    // policies and the OS's cooling allow.
    bool pinned_monitor = thermal_monitor_active(p) && !p.tm_active;
    double mhz = p.load > 0.05 && !pinned_monitor ? p.max_mhz : p.max_mhz / 2.0;
    mhz = std::min(mhz, p.max_mhz * frequency_share(hw, p));
    return static_cast<std::uint32_t>(mhz * running_share(hw, p) + 0.5);
}

void advance_model(HardwareState& hw) {
    auto& th = hw.thermal;
    std::uint64_t now = now_us();
    if (th.model_time_us == 0) th.model_time_us = now;
    // Every request of a poll asks: within a quantum the model stays where it is, so that a poll
    // advances it about once whatever the number of processors; the time is not lost.
    bool loads_due = now - th.load_time_us >= kLoadPeriodUs;
    if (!loads_due && now - th.model_time_us < kQuantumUs) return;
    // What ran since the last measurement heats the interval it ran in.
    if (loads_due) measure_loads(hw, now);
    double seconds = static_cast<double>(now - th.model_time_us) / 1e6 * th.acceleration;
    th.model_time_us = now;
    run_model(hw, seconds);
}

void note_workload_change(HardwareState& hw) {
    advance_model(hw);
    hw.thermal.load_time_us = 0;  // the next look measures again
}

}  // namespace platform::sim
