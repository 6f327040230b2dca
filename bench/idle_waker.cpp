// A thread that wakes every PERIOD milliseconds (default 100) and does nothing, until it is ended:
// what any poll pays for its sleep alone, measured from outside the same way as the programs'
// threads. It sleeps through the platform's call, as the programs' poll threads do.
#include <cstdint>
#include <cstdlib>
#include <stop_token>

#include "platform/thread.h"

int main(int argc, char** argv) {
    auto period = static_cast<std::uint32_t>(argc > 1 ? std::atoi(argv[1]) : 100);
    platform::name_this_thread("idle waker");
    std::stop_source never;
    for (;;) platform::sleep_unless_stopped(never.get_token(), period);
}
