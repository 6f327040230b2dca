#include "host/recent_change.h"

namespace platform::host {

bool moved_recently(CountWatch& watch, std::uint64_t count, std::int64_t now_ms) {
    if (!watch.seen) {
        watch = {count, now_ms - kRecentMs, 1};
        return false;
    }
    if (count != watch.count) {
        watch.count = count;
        watch.moved_at_ms = now_ms;
    }
    return now_ms - watch.moved_at_ms < kRecentMs;
}

}  // namespace platform::host
