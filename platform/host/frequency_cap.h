// A cap on a processor's frequency that the OS or the firmware set: cpufreq's scaling_max_freq
// below cpuinfo_max_freq (kHz), read in cpuN/cpufreq, else in the policy that lists the
// processor among its related_cpus (sys/devices/system/cpu/cpufreq/policyM).
#pragma once

#include <cstdint>
#include <string>

#include "host/host_files.h"

namespace platform::host {

struct FrequencyCapFiles {
    std::string scaling_max_freq;      // the kernel path; "" where cpufreq shows none
    std::int64_t cpuinfo_max_khz = 0;  // beside it, read once
    bool any() const { return !scaling_max_freq.empty() && cpuinfo_max_khz > 0; }
};

FrequencyCapFiles find_frequency_cap(HostFiles& files, std::uint32_t cpu);
// Whether the cap lies below the processor's top now; false where it cannot be read.
bool frequency_capped(HostFiles& files, const FrequencyCapFiles& cap);

}  // namespace platform::host
