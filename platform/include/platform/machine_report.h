// What the machine itself tells of its processors and its cooling, beyond what a program reads
// from the processors' registers: why a processor was slowed, the fan, the machine's own clock.
// A machine that cannot tell answers "unknown" or nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/export.h"

namespace platform {

// What first slowed the processor in its latest busy spell (from when it got busy until it
// idles again; a Thermal Monitor that lets go and engages again within it is the same
// slowing), as the slowing began: "Thermal Monitor",
// "passive cooling", "fan throttle tolerance", "forced throttle", "dynamic throttle",
// "battery policy", "clock modulation", "pinned frequency", "frequency cap" (a limit the OS or
// the firmware set below the top, as a host's cpufreq shows it); "none" when nothing slowed it
// in that spell; "unknown" when the machine cannot tell (then no temperature nor time). A
// host-backed machine tells it from what the host shows and is "unknown" where it shows nothing
// that could tell. `busy` tells that spell goes on: the processor has not idled since, so what
// slowed it still holds it.
struct ThrottleReason {
    std::string reason = "unknown";
    std::optional<double> temperature_c;  // the die's as the slowing began, where it is known
    std::optional<double> model_s;        // the machine's clock then (machine_clock_seconds)
    bool busy = false;
};
PLATFORM_API ThrottleReason machine_throttle_reason(std::uint32_t processor);

// The fan of the processors' heat sink as the machine reports it: "off", "running" or
// "failed", its speed where the machine knows it and its level (0 the fastest of `levels`).
struct FanReport {
    std::string state;
    std::optional<std::uint32_t> rpm;
    std::optional<std::int32_t> level;
    std::optional<std::uint32_t> levels;
};
// None when the machine has no fan it can tell of.
PLATFORM_API std::optional<FanReport> machine_fan();

// The machine's own clock in seconds since it powered on (a simulated machine's model time,
// which may run faster than the wall clock; a host-backed machine's seconds on the host's
// monotonic clock); none when it has no clock of its own.
PLATFORM_API std::optional<double> machine_clock_seconds();

}  // namespace platform
