#include "host/host_survey.h"

#include <cmath>

#include "host/cpuinfo.h"

namespace platform::host {
namespace {

// What MPERF counts at: the nominal ratio where the registers show it, else the maximum
// frequency, else /proc/cpuinfo's MHz.
std::uint32_t nominal_mhz(MsrDevice& msrs, const CpuPlan& plan, const CpuinfoEntry* info) {
    if (plan.msr_read_refusal.empty())
        if (auto platform_info = msrs.read(plan.cpu.cpu, kMsrPlatformInfo))
            if (auto ratio = (*platform_info >> 8) & 0xFF)
                return static_cast<std::uint32_t>(ratio * 100);
    if (plan.max_mhz) return *plan.max_mhz;
    if (info && info->mhz) return static_cast<std::uint32_t>(std::lround(*info->mhz));
    return 0;
}

}  // namespace

HostSurvey survey_host(HostFiles& files, MsrDevice& msrs) {
    HostSurvey out;
    out.processors = read_processors(files);
    out.chips = read_hwmon_chips(files);
    auto zones = read_thermal_zones(files);
    out.zone_count = zones.size();
    const auto cpuinfo = parse_cpuinfo(files.text_once(kCpuinfo).value_or(""));
    if (!cpuinfo.empty()) out.model_name = cpuinfo.front().model_name;
    for (const HostCpu& cpu : out.processors.cpus) {
        CpuPlan plan;
        plan.cpu = cpu;
        plan.sensor = sensor_for(cpu, out.processors.cpus, out.chips, zones);
        const std::string cpufreq = cpu_folder(cpu.cpu) + "/cpufreq/";
        if (files.integer(cpufreq + "scaling_cur_freq"))
            plan.scaling_cur_freq = cpufreq + "scaling_cur_freq";
        if (auto khz = files.integer_once(cpufreq + "cpuinfo_max_freq"))
            plan.max_mhz = mhz_of_khz(*khz);
        plan.msr_read_refusal = msrs.read_refusal(cpu.cpu);
        plan.msr_write_refusal =
            plan.msr_read_refusal.empty() ? msrs.write_refusal(cpu.cpu) : plan.msr_read_refusal;
        const CpuinfoEntry* info = cpuinfo_of(cpuinfo, cpu.cpu);
        plan.nominal_mhz = nominal_mhz(msrs, plan, info);
        plan.frequency = frequency_source(!plan.scaling_cur_freq.empty(),
                                          plan.msr_read_refusal.empty() && plan.nominal_mhz > 0,
                                          info && info->mhz);
        plan.idle_states = read_idle_states(files, cpu.cpu);
        std::vector<std::string> names;
        for (const auto& s : plan.idle_states) names.push_back(s.name);
        plan.idle_levels = idle_levels(names);
        plan.throttle = find_throttle_counts(files, cpu.cpu);
        plan.cap = find_frequency_cap(files, cpu.cpu);
        out.cpus.push_back(std::move(plan));
    }
    out.cooling_devices = read_cooling_devices(files);
    out.passive = passive_bindings(files, zones, out.cooling_devices);
    out.zones = zones_shown(std::move(zones));
    out.power = find_power_supplies(files);
    out.facp = read_acpi_table(files, "FACP");
    out.dsdt = read_acpi_table(files, "DSDT");
    return out;
}

}  // namespace platform::host
