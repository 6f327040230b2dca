// What tells why a busy host processor runs slower than it could, the most telling first: its
// Thermal Monitor (a thermal_throttle count that moved, or the thermal status register where the
// registers read), a zone's passive cooling through a processor cooling device, a cap that the
// OS or the firmware set on its frequency. A processor with none of these cannot be told about.
#pragma once

#include <string>

#include "host/host_readings.h"
#include "host/host_survey.h"

namespace platform::host {

enum class HostSlowing { None, ThermalMonitor, PassiveCooling, FrequencyCap };

struct SlowingSources {
    bool throttle_counts = false, thermal_status = false, passive_cooling = false,
         frequency_cap = false;
    bool any() const {
        return throttle_counts || thermal_status || passive_cooling || frequency_cap;
    }
};

SlowingSources slowing_sources(const CpuPlan& plan, const HostSurvey& survey);
// "the thermal_throttle counts; thermal zone 0's passive trip with cooling device 2 (Processor);
// cpufreq scaling_max_freq"; "" for none.
std::string slowing_sources_text(const SlowingSources& sources, const HostSurvey& survey);
// What slows the processor now, the most telling first.
HostSlowing slowing_of(const CpuReading& reading);

}  // namespace platform::host
