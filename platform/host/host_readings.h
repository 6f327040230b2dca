// One read of every reading the host gives: per processor the temperature with the readout the
// tool sees, the frequency, the idle state, the Thermal Monitor, the clock-modulation register,
// whether a zone's passive cooling or a frequency cap holds it back; the fans, the zones'
// temperatures and the power source. What must be remembered
// between reads (counts, counter samples) lies in HostWatches, a plain record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/frequency.h"
#include "host/host_survey.h"
#include "host/idle_states.h"
#include "host/power_supply.h"
#include "host/throttle_counts.h"

namespace platform::host {

struct HostWatches {
    IdleWatch idle[kMostProcessors];
    ThrottleWatch throttle[kMostProcessors];
    CounterSample counters[kMostProcessors];
    std::uint32_t have_counters[kMostProcessors];
};

struct CpuReading {
    std::uint32_t cpu = 0;
    std::optional<double> temp_c;
    std::uint32_t tool_tjmax_c = 100;
    std::optional<std::uint32_t> dts_readout;  // with the temperature
    std::optional<std::uint32_t> mhz;
    std::uint32_t idle_state = 0;  // 0 C0/C1, 1 C2, 2 C3
    bool tm_active = false;
    std::optional<std::uint64_t> clock_modulation;  // the register, where it reads
    bool passive_cooling = false;   // a zone past its passive trip, a processor device cooling
    bool frequency_capped = false;  // scaling_max_freq below cpuinfo_max_freq
};

struct FanReading {
    std::string chip, label;
    std::optional<std::uint32_t> rpm;
};

struct ZoneReading {
    std::uint32_t number = 0;
    std::optional<double> temp_c;
};

struct HostReadings {
    std::vector<CpuReading> cpus;
    std::vector<FanReading> fans;
    std::vector<ZoneReading> zones;
    PowerSource power;
};

CpuReading read_cpu(HostFiles& files, MsrDevice& msrs, const CpuPlan& plan, std::size_t slot,
                    HostWatches& watches, std::int64_t now_ms);
HostReadings read_host(HostFiles& files, MsrDevice& msrs, const HostSurvey& survey,
                       HostWatches& watches, std::int64_t now_ms);

}  // namespace platform::host
