// The machine's controls for tests and demonstrations: readings pinned by hand, the power
// source, and what each processor and thermal zone reads now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::sim {

enum class Reading { Dts, Frequency, ThermalMonitor, Duty };
PLATFORM_API std::optional<Reading> parse_reading(const std::string& name);  // dts, freq, tm, duty

PLATFORM_API bool force_reading(std::uint32_t processor, Reading reading, std::int32_t value);
PLATFORM_API void clear_forced_readings();

enum class AcPower { On, Off, Fail };
PLATFORM_API bool set_ac_power(AcPower power);

struct ProcessorReadings {
    std::uint32_t index;
    double temperature_c;
    std::uint32_t readout;  // degrees below TjMax
    std::uint32_t tjmax_c;
    std::uint32_t mhz;
    std::uint32_t duty;  // the clock-modulation register
    bool thermal_monitor_active;
    std::uint32_t idle_state;
    double load;
    std::vector<std::string> forced;     // names of the pinned readings
    std::vector<std::string> workloads;  // "pid (level N)" of the workload programs pinned here
};
PLATFORM_API std::vector<ProcessorReadings> processor_readings();

struct ZoneReadings {
    std::uint32_t index;
    std::string name;
    double temperature_c;
};
PLATFORM_API std::vector<ZoneReadings> zone_readings();

}  // namespace platform::sim
