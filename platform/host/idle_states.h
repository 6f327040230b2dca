// The processors' idle states (cpuN/cpuidle/stateK/name and usage, the times it was entered)
// and the idle state the tool sees: the deepest state entered within the last second. POLL and
// the C1 states show as C0/C1, the next state as C2, any deeper as C3, numbered as the OS's
// power manager numbers them (0 for C0/C1, 1 for C2, 2 for C3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "host/recent_change.h"

namespace platform::host {

inline constexpr std::size_t kMostIdleStates = 10;  // as the kernel keeps at most

struct IdleState {
    std::string name;   // "POLL", "C1", "C1E", "C6", ...
    std::string usage;  // the kernel path of its usage count
};

struct IdleWatch {
    CountWatch states[kMostIdleStates];
};

std::vector<IdleState> read_idle_states(HostFiles& files, std::uint32_t cpu);
// The tool's idle state of each of the kernel's states, by their names in the kernel's order.
std::vector<std::uint32_t> idle_levels(const std::vector<std::string>& names);
// The tool's idle state from the usage counts read at now_ms (nullopt where one could not be
// read); 0 while no state was entered within the last second.
std::uint32_t idle_state_now(IdleWatch& watch, const std::vector<std::uint32_t>& levels,
                             const std::vector<std::optional<std::uint64_t>>& usage,
                             std::int64_t now_ms);

}  // namespace platform::host
