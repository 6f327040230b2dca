#include "host/host_lacks.h"

#include <algorithm>

#include "host/slowing_evidence.h"

namespace platform::host {
namespace {

void per_cpu(std::vector<std::string>& lines, const HostSurvey& survey, const std::string& what,
             const std::function<std::string(const CpuPlan&)>& lack) {
    for (const auto& [reason, cpus] : group_cpus(survey, lack))
        lines.push_back(cpus_text(cpus) + " " + what + ": " + reason);
}

}  // namespace

CpuGroups group_cpus(const HostSurvey& survey,
                     const std::function<std::string(const CpuPlan&)>& text_of) {
    CpuGroups groups;
    for (const auto& plan : survey.cpus) {
        std::string text = text_of(plan);
        if (text.empty()) continue;
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&](const auto& group) { return group.first == text; });
        if (same != groups.end())
            same->second.push_back(plan.cpu.cpu);
        else
            groups.push_back({std::move(text), {plan.cpu.cpu}});
    }
    return groups;
}

std::string cpus_text(const std::vector<std::uint32_t>& cpus) {
    std::string list;
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t j = i;
        while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
        if (!list.empty()) list += ",";
        list += std::to_string(cpus[i]);
        if (j > i) list += "-" + std::to_string(cpus[j]);
        i = j + 1;
    }
    return (cpus.size() == 1 ? "cpu " : "cpus ") + list;
}

std::vector<std::string> host_lacks(const HostSurvey& s) {
    std::vector<std::string> lines;
    if (s.processors.online_count > kMostProcessors)
        lines.push_back("processors: " + std::to_string(s.processors.online_count) +
                        " online; the first " + std::to_string(kMostProcessors) + " serve");
    if (s.model_name.empty())
        lines.push_back("processor brand: no model name in /proc/cpuinfo; the profile's serves");
    per_cpu(lines, s, "temperature", [](const CpuPlan& p) -> std::string {
        if (p.sensor.kind != SensorKind::None) return {};
        return "no sensor: no hwmon chip names this core and no package thermal zone";
    });
    per_cpu(lines, s, "TjMax", [](const CpuPlan& p) -> std::string {
        if (p.sensor.kind == SensorKind::None || p.sensor.host_tjmax_c) return {};
        return "not shown: the sensor has no critical or maximum temperature; taken as 100";
    });
    per_cpu(lines, s, "frequency", [](const CpuPlan& p) -> std::string {
        if (p.frequency != FrequencySource::None) return {};
        return "no reading: no cpufreq, no readable model-specific registers and no MHz in "
               "/proc/cpuinfo";
    });
    per_cpu(lines, s, "idle state", [](const CpuPlan& p) -> std::string {
        if (!p.idle_states.empty()) return {};
        return "no cpuidle states; shown as C0/C1";
    });
    per_cpu(lines, s, "Thermal Monitor", [](const CpuPlan& p) -> std::string {
        if (p.throttle.any() || p.msr_read_refusal.empty()) return {};
        return "no throttle counts and no readable model-specific registers; shown as not active";
    });
    per_cpu(lines, s, "throttle reason", [&s](const CpuPlan& p) -> std::string {
        if (slowing_sources(p, s).any()) return {};
        return "cannot be told: no throttle counts, no readable model-specific registers, no "
               "passive trip with a processor cooling device and no cpufreq scaling_max_freq; "
               "reported as unknown";
    });
    per_cpu(lines, s, "clock modulation", [](const CpuPlan& p) -> std::string {
        if (p.msr_write_refusal.empty()) return {};
        return "cannot be engaged: " + p.msr_write_refusal;
    });
    std::size_t fans = 0;
    for (const auto& chip : s.chips) fans += chip.fans.size();
    if (fans == 0) lines.push_back("fans: none: no hwmon chip shows a fan");
    if (s.zone_count == 0) lines.push_back("thermal zones: none in /sys/class/thermal");
    if (s.zone_count > kMostZones)
        lines.push_back("thermal zones: " + std::to_string(s.zone_count) + " found; the first " +
                        std::to_string(kMostZones) + " shown, ACPI zones first");
    if (!s.power.any())
        lines.push_back("power source: no mains or battery in /sys/class/power_supply");
    else if (s.power.mains_online.empty())
        lines.push_back("power source: no mains shown; on battery");
    else if (s.power.battery_capacity.empty())
        lines.push_back("battery: none");
    for (const HostTable* table : {&s.facp, &s.dsdt})
        if (!table->bytes)
            lines.push_back("ACPI tables: " + table->refusal + "; the profile's serve");
    return lines;
}

}  // namespace platform::host
