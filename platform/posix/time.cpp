#include "platform/time.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform::time {

LocalTime local_time_at(std::int64_t unix_seconds, int milliseconds) {
    std::time_t seconds = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_wday,        tm.tm_hour,    tm.tm_min,
                     tm.tm_sec,         milliseconds,  static_cast<int>(tm.tm_gmtoff / 60)};
}

LocalTime local_time() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    return local_time_at(ms.count() / 1000, static_cast<int>(ms.count() % 1000));
}

int utc_offset_min(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;  // as the zone's rules have it on that day
    if (mktime(&tm) == static_cast<std::time_t>(-1)) return 0;
    return static_cast<int>(tm.tm_gmtoff / 60);
}

// Setting the wall clock does not move this counter; use differences between two readings, not the
// value itself.
std::uint64_t tick_count_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleep_ms(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform::time
