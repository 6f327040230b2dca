// The sources a machine's readings come from: today every machine's is its thermal model.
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

constexpr ReadingSource kModelReadings{refresh_model, effective_mhz, model_thermal_monitor,
                                       note_workload_change};

}  // namespace

const ReadingSource& machine_reading_source(const HardwareState&) {
    return kModelReadings;
}

}  // namespace platform::sim
