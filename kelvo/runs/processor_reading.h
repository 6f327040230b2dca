// What a poll reads of one processor, read the same way by the monitor and by the workload
// test's polling thread; each value is read by the step that reports it, in that loop's own order.
#pragma once

#include <cstdint>
#include <optional>

#include "sensing/readings_feed.h"

struct ProcessorReading {
    std::uint32_t mhz = 0;         // the measured frequency, 0 when unmeasured; a loop compares
                                   // it with its last one by FrequencyMatches
    std::optional<int> dts_c;      // TjMax minus the sensor's readout; none without a valid one
    std::uint32_t duty = 0xFF;     // the clock-modulation duty value; 0xFF when unreadable
    bool thermal_monitor = false;  // engaged, on a processor that has one and answers
};

std::uint32_t ReadDuty(std::uint32_t processor);  // a failed read is traced and gives 0xFF
bool ReadThermalMonitor(std::uint32_t processor);

// The reading as the views show it: an unreadable duty value as no modulation.
FeedProcessor ForFeed(const ProcessorReading& reading);
