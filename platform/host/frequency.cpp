#include "host/frequency.h"

#include <cmath>

namespace platform::host {

const char* frequency_source_name(FrequencySource source) {
    switch (source) {
        case FrequencySource::ScalingCurFreq:
            return "cpufreq scaling_cur_freq";
        case FrequencySource::PerformanceCounters:
            return "the APERF/MPERF performance counters";
        case FrequencySource::CpuinfoMhz:
            return "/proc/cpuinfo cpu MHz";
        case FrequencySource::None:
            break;
    }
    return "none";
}

FrequencySource frequency_source(bool has_scaling_cur_freq, bool msrs_readable,
                                 bool has_cpuinfo_mhz) {
    if (has_scaling_cur_freq) return FrequencySource::ScalingCurFreq;
    if (msrs_readable) return FrequencySource::PerformanceCounters;
    if (has_cpuinfo_mhz) return FrequencySource::CpuinfoMhz;
    return FrequencySource::None;
}

std::optional<std::uint32_t> counters_mhz(std::optional<CounterSample> before, CounterSample now,
                                          std::uint32_t nominal_mhz) {
    CounterSample from = before.value_or(CounterSample{});
    // Unsigned differences stay right across a wrap of the counters.
    const std::uint64_t actual = now.aperf - from.aperf;
    const std::uint64_t maximum = now.mperf - from.mperf;
    if (maximum == 0 || nominal_mhz == 0) return std::nullopt;
    const double mhz = static_cast<double>(nominal_mhz) * static_cast<double>(actual) /
                       static_cast<double>(maximum);
    return static_cast<std::uint32_t>(std::lround(mhz));
}

std::uint32_t mhz_of_khz(std::int64_t khz) {
    return khz <= 0 ? 0 : static_cast<std::uint32_t>((khz + 500) / 1000);
}

}  // namespace platform::host
