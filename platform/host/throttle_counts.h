// The kernel's thermal throttle counts of a processor's core and package
// (cpuN/thermal_throttle/core_throttle_count and package_throttle_count): the Thermal Monitor
// is active while one of them moved within the last second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_files.h"
#include "host/recent_change.h"

namespace platform::host {

struct ThrottleFiles {
    std::string core, package;  // kernel paths; "" where the kernel shows none
    bool any() const { return !core.empty() || !package.empty(); }
};

struct ThrottleWatch {
    CountWatch core, package;
};

ThrottleFiles find_throttle_counts(HostFiles& files, std::uint32_t cpu);
// Takes the counts read at now_ms (nullopt where one was not read).
bool throttle_moved(ThrottleWatch& watch, std::optional<std::uint64_t> core,
                    std::optional<std::uint64_t> package, std::int64_t now_ms);

}  // namespace platform::host
