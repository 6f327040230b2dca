#include "host/slowing_evidence.h"

#include <vector>

#include "host/passive_cooling.h"

namespace platform::host {

SlowingSources slowing_sources(const CpuPlan& plan, const HostSurvey& survey) {
    return {plan.throttle.any(), plan.msr_read_refusal.empty(), !survey.passive.empty(),
            plan.cap.any()};
}

std::string slowing_sources_text(const SlowingSources& sources, const HostSurvey& survey) {
    std::vector<std::string> parts;
    if (sources.throttle_counts) parts.push_back("the thermal_throttle counts");
    if (sources.thermal_status) parts.push_back("the thermal status register");
    if (sources.passive_cooling) parts.push_back(passive_bindings_text(survey.passive));
    if (sources.frequency_cap) parts.push_back("cpufreq scaling_max_freq");
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

HostSlowing slowing_of(const CpuReading& reading) {
    if (reading.tm_active) return HostSlowing::ThermalMonitor;
    if (reading.passive_cooling) return HostSlowing::PassiveCooling;
    if (reading.frequency_capped) return HostSlowing::FrequencyCap;
    return HostSlowing::None;
}

}  // namespace platform::host
