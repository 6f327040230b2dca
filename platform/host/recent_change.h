// Whether a count of the kernel moved within the last second, from the counts seen at earlier
// reads. Plain records of fixed size, so that the machine can keep them where all its
// processes share them and several readers do not eat each other's changes.
#pragma once

#include <cstdint>

namespace platform::host {

inline constexpr std::int64_t kRecentMs = 1000;

struct CountWatch {
    std::uint64_t count;
    std::int64_t moved_at_ms;  // the read that first saw the count it holds
    std::uint32_t seen;        // 0: no count seen yet
};

// Takes the count read at now_ms; true while it moved less than kRecentMs ago. The first count
// seen has not moved.
bool moved_recently(CountWatch& watch, std::uint64_t count, std::int64_t now_ms);

}  // namespace platform::host
