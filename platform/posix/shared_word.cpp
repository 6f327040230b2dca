#include "posix/shared_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace platform::posix {

// Not FUTEX_PRIVATE: the word's waiters are in other processes too.
void wait_on_word(std::uint32_t& word, std::uint32_t seen, std::chrono::milliseconds timeout) {
    timespec ts{static_cast<time_t>(timeout.count() / 1000),
                static_cast<long>(timeout.count() % 1000) * 1000000L};
    syscall(SYS_futex, &word, FUTEX_WAIT, seen, &ts, nullptr, 0);
}

void wake_word(std::uint32_t& word) {
    syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace platform::posix
