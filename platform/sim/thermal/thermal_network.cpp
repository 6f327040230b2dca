// Per package, each processor's die is a node of heat capacity C coupled through R to the
// package's heat sink, a node of capacity Cs coupled to the ambient Ta through the cooling
// resistance Rsa that the fan's level (or still air, when it stops or fails) sets:
//     C  dTi/dt = Pi - (Ti - Ts) / R
//     Cs dTs/dt = sum (Ti - Ts) / R - (Ts - Ta) / Rsa
//     Pi = idle + dynamic * load * frequency share * clock-modulation share
// Each step moves a node exactly as the equation would with the other node held, so any step
// is stable. A machine with no heat sink (Rsa of still air 0) cools its dies straight to Ta.
// The Thermal Monitor engages at TjMax and lets go the hysteresis below it.
#include "sim/thermal/thermal_network.h"

#include <algorithm>
#include <cmath>

#include "sim/power/policy_shares.h"
#include "sim/state/registers.h"
#include "sim/thermal/os_cooling.h"
#include "sim/thermal/scenario.h"
#include "sim/thermal/thermal_model.h"
#include "sim/thermal/thermal_zones.h"

namespace platform::sim {
namespace {

constexpr double kStepSeconds = 0.25;  // the Thermal Monitor is looked at this often
constexpr int kMostSteps = kMostStepsPerRun - 2 * int(kMaxEvents);  // beyond it steps grow
constexpr double kMostSeconds = 1e6;  // a machine left alone longer has long settled
constexpr double kBusyLoad = 0.05;

double die_power(const HardwareState& hw, const ProcessorState& p) {
    const auto& th = hw.thermal;
    return th.idle_w + th.dynamic_w * p.load * frequency_share(hw, p) * running_share(hw, p);
}

void step_thermal_monitor(const HardwareState& hw, ProcessorState& p) {
    bool enabled = reg::kMiscThermalMonitor.set_in(p.msr_misc_enable);
    if (enabled && p.temperature_c >= p.tjmax_c)
        p.tm_active = 1;
    else if (p.tm_active && (!enabled || p.temperature_c < p.tjmax_c - hw.thermal.tm_hysteresis_c))
        p.tm_active = 0;
}

void note_firsts(const HardwareState& hw, ProcessorState& p) {
    if (p.load <= kBusyLoad) return;
    if (p.first_busy_s < 0) p.first_busy_s = hw.thermal.model_s;
    if (p.first_throttle_s < 0 && frequency_share(hw, p) < 1.0)
        p.first_throttle_s = hw.thermal.model_s;
}

// Moves the machine from its model time to `to_s`.
void step(HardwareState& hw, double to_s) {
    const double dt = to_s - hw.thermal.model_s;
    auto& th = hw.thermal;
    const bool sinks = th.sink_c_per_w > 0;
    const double rsa = cooling_resistance(hw);
    const double die_keep = std::exp(-dt / (th.r_c_per_w * th.c_j_per_c));
    for (std::uint32_t first = 0; first < hw.processor_count;) {
        std::uint32_t package = package_of(hw, first);
        std::uint32_t end = first;
        while (end < hw.processor_count && package_of(hw, end) == package) ++end;
        double& sink = th.sink_c[package];
        if (!sinks) sink = th.ambient_c;
        double dies = 0;
        for (std::uint32_t i = first; i < end; ++i) {
            ProcessorState& p = hw.processors[i];
            double settled = sink + die_power(hw, p) * th.r_c_per_w;
            p.temperature_c = settled + (p.temperature_c - settled) * die_keep;
            dies += p.temperature_c;
        }
        if (sinks) {
            double conductance = (end - first) / th.r_c_per_w + 1.0 / rsa;
            double settled = (dies / th.r_c_per_w + th.ambient_c / rsa) / conductance;
            sink = settled + (sink - settled) * std::exp(-dt * conductance / th.sink_j_per_c);
        }
        first = end;
    }
    th.model_s = to_s;
    advance_zones(hw, dt);
    step_cooling(hw);
    for (std::uint32_t i = 0; i < hw.processor_count; ++i) {
        step_thermal_monitor(hw, hw.processors[i]);
        note_firsts(hw, hw.processors[i]);
    }
}

}  // namespace

std::uint32_t package_of(const HardwareState& hw, std::uint32_t processor) {
    std::uint32_t per_package = std::max(hw.processors[0].logical_per_package, 1u);
    return std::min(processor / per_package, kMaxProcessors - 1);
}

double frequency_share(const HardwareState& hw, const ProcessorState& p) {
    auto index = static_cast<std::uint32_t>(&p - hw.processors);
    return std::min({p.tm_active ? 0.5 : 1.0, policy_share(hw), os_cooling_share(hw, index)});
}

void settle_sinks(HardwareState& hw) {
    auto& th = hw.thermal;
    double still = th.sink_c_per_w * th.fan.vent_factor;
    for (auto& sink : th.sink_c) sink = th.ambient_c;
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        th.sink_c[package_of(hw, i)] += th.idle_w * still;
}

int run_model(HardwareState& hw, double seconds) {
    auto& th = hw.thermal;
    if (!(seconds > 0)) return 0;
    seconds = std::min(seconds, kMostSeconds);
    const double most = kStepSeconds * kMostSteps;
    const double step_s = seconds > most ? seconds / kMostSteps : kStepSeconds;
    const double end = th.model_s + seconds;
    apply_due_events(hw);
    // Steps end at an event's time, so a scripted story plays the same however often the
    // machine is read; each event adds at most one step.
    int steps = 0;
    for (; th.model_s < end && steps < kMostStepsPerRun; ++steps) {
        double to = std::min({th.model_s + step_s, end, next_event_s(hw)});
        step(hw, to > th.model_s ? to : std::min(th.model_s + step_s, end));
        apply_due_events(hw);
    }
    return steps;
}

}  // namespace platform::sim
