// The programs that hold a machine: every process that mapped its hardware to use it (kelvo,
// kelvo-cli, a process that loaded Zelka, a workload). A boot or a power-off made from another
// process refuses while one of them runs, so that no program sees its machine swapped under it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::sim {

struct MachineHolder {
    std::uint32_t pid = 0;
    std::string program;  // its file name
};

// The processes other than this one that hold the machine now; those that ended are dropped.
PLATFORM_API std::vector<MachineHolder> machine_holders(const std::filesystem::path& machine);

// Asks the holders to end, as logging out does (SIGTERM): the programs first, then what they
// leave; waits up to `wait` and returns whoever still holds the machine. Only the processes
// recorded are signalled, each checked to be the same process right before.
PLATFORM_API std::vector<MachineHolder> end_machine_holders(const std::filesystem::path& machine,
                                                            std::chrono::milliseconds wait);

// "kelvo-cli (process 1234), kelvo (process 1240)"
PLATFORM_API std::string holders_text(const std::vector<MachineHolder>& holders);

// This process looks at and drives machines without holding them: the platform's command line,
// whose verbs and followers must not keep a machine from being booted or powered off.
PLATFORM_API void use_machines_unheld();

// Whether the machine is powered once a boot or a power-off under way has finished: a follower
// tells a machine powered off from one booted anew.
PLATFORM_API bool is_powered_when_settled(const std::filesystem::path& machine);

}  // namespace platform::sim
