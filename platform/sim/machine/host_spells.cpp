#include "sim/machine/host_spells.h"

#include "sim/processes/workload_loads.h"
#include "sim/state/readings.h"
#include "sim/state/registers.h"
#include "sim/state/throttle_spell.h"

namespace platform::sim {
namespace {

namespace hs = platform::host;

// The register lets only part of the clock run: enabled with a duty below all of it.
bool modulating(std::uint64_t clock_modulation) {
    return reg::kModulationEnable.set_in(clock_modulation) &&
           reg::kModulationDuty.get(clock_modulation) != 0;
}

}  // namespace

ThrottleCause host_throttle_cause(const HardwareState& hw, const ProcessorState& p,
                                  hs::HostSlowing slowing) {
    if (p.forced_mhz >= 0 && static_cast<std::uint32_t>(p.forced_mhz) < p.max_mhz)
        return ThrottleCause::PinnedFrequency;
    if (reading_thermal_monitor(hw, p)) return ThrottleCause::ThermalMonitor;
    if (slowing == hs::HostSlowing::PassiveCooling) return ThrottleCause::PassiveCooling;
    if (slowing == hs::HostSlowing::FrequencyCap) return ThrottleCause::FrequencyCap;
    if (p.forced_duty > 0 || modulating(p.msr_clock_modulation))
        return ThrottleCause::ClockModulation;
    return ThrottleCause::None;
}

void note_host_spell(HardwareState& hw, ProcessorState& p, hs::HostSlowing slowing,
                     double clock_s) {
    if (spell_awaits_slowing(p, p.load > kBusyLoad))
        note_slowing(p, host_throttle_cause(hw, p, slowing), clock_s);
}

}  // namespace platform::sim
