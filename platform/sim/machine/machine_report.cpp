// The simulated machine's answers to what its processors' registers do not show: its model (or,
// on a host-backed machine, what the host shows) knows why each processor was slowed, the fan's
// level and its own clock. They are told as the machine's last reading left them, never moving
// it on themselves: the programs ask right after reading the processors, so nothing but the
// readers moves the model.
#include "platform/machine_report.h"

#include <cmath>

#include "sim/state/hardware_state.h"
#include "sim/thermal/os_cooling.h"
#include "sim/thermal/processor_limit.h"

namespace platform {

using namespace platform::sim;

ThrottleReason machine_throttle_reason(std::uint32_t processor) {
    auto hw = current_hardware();
    if (!hw) return {};
    HardwareMapping::Lock lock(*hw);
    // As the machine's last reading left it: whoever asks why has just read the slowing.
    const auto& s = hw->state();
    if (processor >= s.processor_count) return {};
    const ProcessorState& p = s.processors[processor];
    const ThrottleSpell& spell = p.latest_spell;
    const bool busy = p.busy_now != 0;
    if (spell.cause != ThrottleCause::None) {
        std::optional<double> temperature_c;  // none from a host processor without a sensor
        if (!std::isnan(spell.temperature_c)) temperature_c = spell.temperature_c;
        return {throttle_cause_word(spell.cause), temperature_c, spell.model_s, busy};
    }
    // A host that shows nothing that could tell cannot say that nothing slowed it.
    if (s.host.backed && !s.host.slowing_told[processor]) return {};
    return {"none", std::nullopt, std::nullopt, busy};
}

std::optional<FanReport> machine_fan() {
    auto hw = current_hardware();
    if (!hw) return std::nullopt;
    HardwareMapping::Lock lock(*hw);
    // As the machine's last reading left it: the poll asking has just read the processors.
    const auto& s = hw->state();
    const auto& fan = s.thermal.fan;
    if (s.thermal.sink_c_per_w <= 0 || fan.level_count == 0) return std::nullopt;
    FanReport report;
    report.levels = fan.level_count;
    if (fan.failed)
        report.state = "failed";
    else if (fan.level < 0)
        report.state = "off";
    else {
        report.state = "running";
        report.level = fan.level;
        report.rpm = static_cast<std::uint32_t>(fan_rpm(s) + 0.5);
    }
    return report;
}

std::optional<double> machine_clock_seconds() {
    auto hw = current_hardware();
    if (!hw) return std::nullopt;
    HardwareMapping::Lock lock(*hw);
    // As the machine's last reading left it: the model's time, or the host's since power-on.
    const auto& s = hw->state();
    return s.host.backed ? s.host.clock_s : s.thermal.model_s;
}

}  // namespace platform
