// The readings as the OpenMetrics text format writes them, for Prometheus and the like: one
// snapshot of what the last poll read and what the runs did, rendered whole each poll. Texts
// here are UTF-8, as the format wants them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MetricsProcessor {
    std::uint32_t mhz = 0;
    std::optional<int> dts_c;       // none: no valid readout
    std::optional<int> idle_state;  // none: not read
    bool thermal_monitor = false;
    std::uint32_t duty = 0;  // the clock-modulation duty field; 0 when not modulated
    // Throttle events: each time the Thermal Monitor, or clock modulation, engaged.
    std::uint64_t thermal_monitor_engaged = 0;
    std::uint64_t modulation_engaged = 0;
};

struct MetricsZone {
    std::string name;
    double temp_c = 0;
    double passive_c = 0;  // trip points; 0 when unset
    double critical_c = 0;
};

struct MetricsFan {
    bool failed = false;
    int level = -1;  // -1: off; 0 is the fastest
    std::uint32_t levels = 0;
};

struct MetricsTest {
    bool running = false;
    std::optional<std::string> level;  // the level running now
    int processors = -1;               // its processor; -1: both
    std::uint64_t levels_completed = 0;
    std::uint64_t levels_throttled = 0;  // the verdict: throttled once this is above 0
};

struct MetricsSnapshot {
    std::string machine, profile;  // labels of every sample
    std::uint64_t polls = 0;
    int tjmax_c = 0;
    std::vector<MetricsProcessor> processors;
    std::vector<MetricsZone> zones;
    std::optional<MetricsFan> fan;    // none: the machine has no fan
    std::optional<MetricsTest> test;  // none: no test ran
};

// The whole exposition, ending in "# EOF". Families with no sample are left out.
std::string OpenMetricsText(const MetricsSnapshot& snapshot);

// A label value as the format quotes it: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& value);
