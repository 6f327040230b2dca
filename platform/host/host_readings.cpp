#include "host/host_readings.h"

#include <cmath>

#include "host/cpuinfo.h"
#include "host/text_fields.h"

namespace platform::host {
namespace {

std::optional<std::uint64_t> count(HostFiles& files, const std::string& path) {
    if (path.empty()) return std::nullopt;
    auto n = files.integer(path);
    if (!n || *n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

std::optional<std::uint32_t> read_mhz(HostFiles& files, MsrDevice& msrs, const CpuPlan& plan,
                                      std::size_t slot, HostWatches& watches) {
    switch (plan.frequency) {
        case FrequencySource::ScalingCurFreq:
            if (auto khz = files.integer(plan.scaling_cur_freq)) return mhz_of_khz(*khz);
            return std::nullopt;
        case FrequencySource::PerformanceCounters: {
            auto aperf = msrs.read(plan.cpu.cpu, kMsrAperf);
            auto mperf = msrs.read(plan.cpu.cpu, kMsrMperf);
            if (!aperf || !mperf) return std::nullopt;
            CounterSample now{*aperf, *mperf};
            std::optional<CounterSample> before;
            if (watches.have_counters[slot]) before = watches.counters[slot];
            watches.counters[slot] = now;
            watches.have_counters[slot] = 1;
            return counters_mhz(before, now, plan.nominal_mhz);
        }
        case FrequencySource::CpuinfoMhz: {
            auto entries = parse_cpuinfo(files.text(kCpuinfo).value_or(""));
            if (const CpuinfoEntry* e = cpuinfo_of(entries, plan.cpu.cpu); e && e->mhz)
                return static_cast<std::uint32_t>(std::lround(*e->mhz));
            return std::nullopt;
        }
        case FrequencySource::None:
            break;
    }
    return std::nullopt;
}

}  // namespace

CpuReading read_cpu(HostFiles& files, MsrDevice& msrs, const CpuPlan& plan, std::size_t slot,
                    HostWatches& watches, std::int64_t now_ms) {
    CpuReading r;
    r.cpu = plan.cpu.cpu;
    r.tool_tjmax_c = tool_tjmax_c(plan.sensor.host_tjmax_c);
    if (plan.sensor.kind != SensorKind::None)
        if (auto milli = files.integer(plan.sensor.input)) {
            r.temp_c = celsius_of_milli(*milli);
            r.dts_readout = dts_readout(r.tool_tjmax_c, *r.temp_c);
        }
    r.mhz = read_mhz(files, msrs, plan, slot, watches);
    std::vector<std::optional<std::uint64_t>> usage;
    for (const auto& state : plan.idle_states) usage.push_back(count(files, state.usage));
    r.idle_state = idle_state_now(watches.idle[slot], plan.idle_levels, usage, now_ms);
    r.tm_active = throttle_moved(watches.throttle[slot], count(files, plan.throttle.core),
                                 count(files, plan.throttle.package), now_ms);
    if (plan.msr_read_refusal.empty()) {
        if (auto status = msrs.read(plan.cpu.cpu, kMsrThermalStatus); status && (*status & 1))
            r.tm_active = true;
        r.clock_modulation = msrs.read(plan.cpu.cpu, kMsrClockModulation);
    }
    r.frequency_capped = frequency_capped(files, plan.cap);
    return r;
}

HostReadings read_host(HostFiles& files, MsrDevice& msrs, const HostSurvey& survey,
                       HostWatches& watches, std::int64_t now_ms) {
    HostReadings out;
    const bool passive = passive_cooling_now(files, survey.passive);  // for every processor
    for (std::size_t slot = 0; slot < survey.cpus.size() && slot < kMostProcessors; ++slot) {
        out.cpus.push_back(read_cpu(files, msrs, survey.cpus[slot], slot, watches, now_ms));
        out.cpus.back().passive_cooling = passive;
    }
    for (const auto& chip : survey.chips)
        for (const auto& fan : chip.fans) {
            FanReading f{chip.name, fan.label, std::nullopt};
            if (auto rpm = files.integer(fan.input); rpm && *rpm >= 0)
                f.rpm = static_cast<std::uint32_t>(*rpm);
            out.fans.push_back(std::move(f));
        }
    for (const auto& zone : survey.zones) {
        ZoneReading z{zone.number, std::nullopt};
        if (auto milli = files.integer(zone.temp)) z.temp_c = celsius_of_milli(*milli);
        out.zones.push_back(z);
    }
    out.power = read_power_source(files, survey.power);
    return out;
}

}  // namespace platform::host
