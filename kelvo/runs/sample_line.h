// The CSV log's sample line, composed by the monitor and by the workload test's polling thread.
#pragma once

#include <cstdint>
#include <string>

// One poll's values for the CSV log.
struct MonitorSample {
    int hour = 0, minute = 0, second = 0;
    std::uint32_t mhz[2] = {0, 0};
    int dts[2] = {0, 0};  // the last valid temperatures, 0 without one
    std::uint32_t duty = 0;
};
std::string SampleLine(const MonitorSample& sample);  // with a group per zone present, then CR LF
