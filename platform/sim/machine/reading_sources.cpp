// The sources a machine's readings come from: its thermal model, or the host's kernel for a
// machine booted with --host.
#include "sim/machine/host_source.h"
#include "sim/state/readings.h"
#include "sim/thermal/thermal_model.h"

namespace platform::sim {
namespace {

// The model's readings are one network: whatever is asked, all of it is brought up to now. The
// power supply is the profile's and the lab's (the line, the battery's charge), not the model's.
void refresh_model(HardwareState& hw, unsigned what) {
    if (what & (kProcessorReadings | kZoneReadings)) advance_model(hw);
}

bool model_thermal_monitor(const HardwareState&, const ProcessorState& p) {
    return thermal_monitor_active(p);
}

bool model_set_clock_modulation(HardwareState&, ProcessorState& p, std::uint64_t value) {
    p.msr_clock_modulation = value;
    return true;
}

constexpr ReadingSource kModelReadings{refresh_model, effective_mhz, model_thermal_monitor,
                                       note_workload_change, model_set_clock_modulation};

}  // namespace

const ReadingSource& machine_reading_source(const HardwareState& hw) {
    return hw.host.backed ? kHostReadings : kModelReadings;
}

}  // namespace platform::sim
