// Preloaded into a program (LD_PRELOAD) to hold its start for KELVO_LATE_START_MS milliseconds
// before its main runs, as a busy host holds a program it has just started.
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

__attribute__((constructor)) void HoldTheStart() {
    const char* ms = std::getenv("KELVO_LATE_START_MS");
    if (!ms) return;
    long held = std::strtol(ms, nullptr, 10);
    timespec left{held / 1000, held % 1000 * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace
