// Where a processor's current frequency comes from, in this order: cpufreq's scaling_cur_freq
// (kHz), else the ratio of the actual and maximum performance counters (APERF/MPERF) times the
// nominal frequency where the model-specific registers can be read, else /proc/cpuinfo's MHz.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::host {

enum class FrequencySource { ScalingCurFreq, PerformanceCounters, CpuinfoMhz, None };

// What status says of the source ("cpufreq scaling_cur_freq", ...).
const char* frequency_source_name(FrequencySource source);
FrequencySource frequency_source(bool has_scaling_cur_freq, bool msrs_readable,
                                 bool has_cpuinfo_mhz);

struct CounterSample {
    std::uint64_t aperf = 0, mperf = 0;
};

// The frequency over the counters' last interval (since they started, when there is no earlier
// sample); nullopt when the maximum counter did not move.
std::optional<std::uint32_t> counters_mhz(std::optional<CounterSample> before, CounterSample now,
                                          std::uint32_t nominal_mhz);
std::uint32_t mhz_of_khz(std::int64_t khz);

}  // namespace platform::host
