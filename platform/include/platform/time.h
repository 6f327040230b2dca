/*
 * Splits wall-clock time into calendar fields, and counts milliseconds separately for measuring
 * intervals by subtraction.
 */
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace platform::time {

struct LocalTime {
    int year = 0, month = 0, day = 0, day_of_week = 0;
    int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

PLATFORM_API LocalTime local_time();
// 64 bits wide because a 32-bit millisecond count wraps after about 49.7 days.
PLATFORM_API std::uint64_t tick_count_ms();  // monotonic, since an arbitrary start
PLATFORM_API void sleep_ms(std::uint32_t milliseconds);

}  // namespace platform::time
