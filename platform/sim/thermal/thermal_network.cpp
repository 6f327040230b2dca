// Per package, each processor's die is a node of heat capacity C coupled through R to the
// package's shared die and heat spreader (capacity Cp), which couples through Rp to the heat
// sink (capacity Cs), which the fan's level (or still air, when it stops or fails) couples to
// the ambient Ta through Rsa:
//     C  dTi/dt = Pi - (Ti - Tp) / R
//     Cp dTp/dt = sum (Ti - Tp) / R - (Tp - Ts) / Rp
//     Cs dTs/dt = (Tp - Ts) / Rp - (Ts - Ta) / Rsa
// The linear network is integrated by backward Euler: each step solves the network at its end,
// so any step is stable and a long one lands where the network settles; the dies' tens of
// milliseconds never shrink the step. The powers (leakage, the Thermal Monitor's share) and
// the fan are held over each step. A machine with no heat sink (Rsa of still air 0) cools its
// dies straight to Ta, exactly.
#include "sim/thermal/thermal_network.h"

#include <algorithm>
#include <cmath>

#include "sim/power/policy_shares.h"
#include "sim/state/registers.h"
#include "sim/thermal/core_power.h"
#include "sim/thermal/os_cooling.h"
#include "sim/thermal/processor_limit.h"
#include "sim/thermal/scenario.h"
#include "sim/thermal/thermal_model.h"
#include "sim/thermal/thermal_zones.h"

namespace platform::sim {
namespace {

constexpr double kStepSeconds = 0.25;  // the Thermal Monitor is looked at this often
constexpr int kMostSteps = kMostStepsPerRun - 2 * int(kMaxEvents);  // beyond it steps grow
constexpr double kMostSeconds = 1e6;  // a machine left alone longer has long settled
constexpr double kBusyLoad = 0.05;

// The Thermal Monitor holds the die in the band where its readout is 0: the DTS shows TjMax.
double tm_target_c(const ProcessorState& p) {
    return p.tjmax_c - 0.5;
}

// The power that brings the die to `celsius` at the end of a step of `dt`, its spreader (or,
// without a heat sink, the room) held.
double landing_power(const HardwareState& hw, const ProcessorState& p, double celsius, double dt) {
    const auto& th = hw.thermal;
    if (th.sink_c_per_w <= 0) {
        double keep = std::exp(-dt / (th.r_c_per_w * th.c_j_per_c));
        double settled = (celsius - p.temperature_c * keep) / (1 - keep);
        return (settled - th.ambient_c) / th.r_c_per_w;
    }
    double spreader = th.spreader_c[package_of(hw, static_cast<std::uint32_t>(&p - hw.processors))];
    double gd = 1.0 / th.r_c_per_w;
    return (th.c_j_per_c / dt + gd) * celsius - th.c_j_per_c / dt * p.temperature_c - gd * spreader;
}

// Before a step: the Thermal Monitor engages as the readout reaches 0, or would within the
// step, and sets the share of the clock whose power lands the die at TjMax, acting within the
// step as a real one acts within milliseconds. It lets go once the full clock would leave the
// die the hysteresis below TjMax.
void steer_thermal_monitor(const HardwareState& hw, ProcessorState& p, double dt) {
    bool enabled = reg::kMiscThermalMonitor.set_in(p.msr_misc_enable);
    double full_w = core_power_at(hw, p, 1.0, p.temperature_c);
    if (enabled && !p.tm_active &&
        (p.temperature_c > p.tjmax_c - 1.0 || full_w > landing_power(hw, p, p.tjmax_c - 1.0, dt)))
        p.tm_active = 1;
    if (p.tm_active &&
        (!enabled || full_w <= landing_power(hw, p, p.tjmax_c - hw.thermal.tm_hysteresis_c, dt)))
        p.tm_active = 0;
    p.tm_share = p.tm_active ? share_for_power(hw, p, landing_power(hw, p, tm_target_c(p), dt),
                                               p.temperature_c)
                             : 1.0;
}

void note_firsts(const HardwareState& hw, ProcessorState& p) {
    if (p.load <= kBusyLoad) return;
    if (p.first_busy_s < 0) p.first_busy_s = hw.thermal.model_s;
    if (p.first_throttle_s < 0 && frequency_share(hw, p) < 1.0)
        p.first_throttle_s = hw.thermal.model_s;
}

// One backward-Euler step of a package's dies [first, end), spreader and sink.
void step_package(HardwareState& hw, std::uint32_t first, std::uint32_t end, double dt,
                  double rsa) {
    auto& th = hw.thermal;
    std::uint32_t package = package_of(hw, first);
    double& sink = th.sink_c[package];
    double& spreader = th.spreader_c[package];
    const double gd = 1.0 / th.r_c_per_w, gp = 1.0 / th.spreader_c_per_w, ga = 1.0 / rsa;
    const double ad = th.c_j_per_c / dt + gd;  // a die's own coefficient
    // Each die: ad Ti - gd Tp = C/dt Ti' + Pi, so Ti = (ri + gd Tp) / ad; into the spreader's
    // row, which leaves two equations in Tp and Ts.
    double die_rhs[kMaxProcessors];
    double sum_rhs = 0;
    for (std::uint32_t i = first; i < end; ++i) {
        ProcessorState& p = hw.processors[i];
        die_rhs[i] = th.c_j_per_c / dt * p.temperature_c + die_power(hw, p);
        sum_rhs += die_rhs[i];
    }
    const double n = end - first;
    double a11 = th.spreader_j_per_c / dt + n * gd + gp - n * gd * gd / ad;
    double b1 = th.spreader_j_per_c / dt * spreader + gd * sum_rhs / ad;
    double a22 = th.sink_j_per_c / dt + gp + ga;
    double b2 = th.sink_j_per_c / dt * sink + ga * th.ambient_c;
    double det = a11 * a22 - gp * gp;
    spreader = (b1 * a22 + gp * b2) / det;
    sink = (gp * b1 + a11 * b2) / det;
    for (std::uint32_t i = first; i < end; ++i)
        hw.processors[i].temperature_c = (die_rhs[i] + gd * spreader) / ad;
}

// Without a heat sink each die cools straight to the ambient, integrated exactly.
void step_bare_dies(HardwareState& hw, double dt) {
    auto& th = hw.thermal;
    const double keep = std::exp(-dt / (th.r_c_per_w * th.c_j_per_c));
    for (std::uint32_t i = 0; i < hw.processor_count; ++i) {
        ProcessorState& p = hw.processors[i];
        double settled = th.ambient_c + die_power(hw, p) * th.r_c_per_w;
        p.temperature_c = settled + (p.temperature_c - settled) * keep;
        th.sink_c[package_of(hw, i)] = th.spreader_c[package_of(hw, i)] = th.ambient_c;
    }
}

// Moves the machine from its model time to `to_s`.
void step(HardwareState& hw, double to_s) {
    const double dt = to_s - hw.thermal.model_s;
    auto& th = hw.thermal;
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        steer_thermal_monitor(hw, hw.processors[i], dt);
    if (th.sink_c_per_w > 0) {
        const double rsa = cooling_resistance(hw);
        for (std::uint32_t first = 0; first < hw.processor_count;) {
            std::uint32_t end = first;
            while (end < hw.processor_count && package_of(hw, end) == package_of(hw, first)) ++end;
            step_package(hw, first, end, dt, rsa);
            first = end;
        }
    } else {
        step_bare_dies(hw, dt);
    }
    th.model_s = to_s;
    advance_zones(hw, dt);
    step_cooling(hw);
    for (std::uint32_t i = 0; i < hw.processor_count; ++i) {
        note_firsts(hw, hw.processors[i]);
        note_throttle_spell(hw, i);
    }
}

}  // namespace

std::uint32_t package_of(const HardwareState& hw, std::uint32_t processor) {
    std::uint32_t per_package = std::max(hw.processors[0].logical_per_package, 1u);
    return std::min(processor / per_package, kMaxProcessors - 1);
}

double frequency_share(const HardwareState& hw, const ProcessorState& p) {
    auto index = static_cast<std::uint32_t>(&p - hw.processors);
    return std::min(
        {p.tm_active ? p.tm_share : 1.0, policy_share(hw), os_cooling_share(hw, index)});
}

void settle_sinks(HardwareState& hw) {
    auto& th = hw.thermal;
    // A fan no zone switches runs at its fastest from power-on.
    bool switched = th.fan.zone < hw.zone_count && hw.zones[th.fan.zone].active_count > 0;
    if (!switched) th.fan.level = 0;
    double still = th.sink_c_per_w > 0 ? cooling_resistance(hw) : 0;
    double package_w[kMaxProcessors] = {};
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        package_w[package_of(hw, i)] += die_power(hw, hw.processors[i]);
    for (std::uint32_t k = 0; k < kMaxProcessors; ++k) {
        th.sink_c[k] = th.ambient_c + package_w[k] * still;
        th.spreader_c[k] = th.sink_c[k] + (still > 0 ? package_w[k] * th.spreader_c_per_w : 0);
    }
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
