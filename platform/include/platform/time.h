#pragma once

#include <cstdint>

#include "platform/export.h"

namespace platform::time {

struct LocalTime {
    int year = 0, month = 0, day = 0, day_of_week = 0;
    int hour = 0, minute = 0, second = 0, milliseconds = 0;
    int utc_offset_min = 0;  // how far local time is ahead of UTC then
};

PLATFORM_API LocalTime local_time();
// The local time at `unix_seconds` (since 1970 UTC) and `milliseconds` past it.
PLATFORM_API LocalTime local_time_at(std::int64_t unix_seconds, int milliseconds);

// The offset from UTC, in minutes, of the local time `t` names (its own offset is not read).
PLATFORM_API int utc_offset_min(const LocalTime& t);
PLATFORM_API std::uint64_t tick_count_ms();  // monotonic, since an arbitrary start
PLATFORM_API void sleep_ms(std::uint32_t milliseconds);

}  // namespace platform::time
