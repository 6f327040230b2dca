// The programs that hold a machine: every process that mapped its hardware to use it (kelvo,
// kelvo-cli, a process that loaded Zelka, a workload). Kept in the machine's shared state; a
// record names its process by id and start time, so that a later process with the same id is
// never taken for a holder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/state/process_table.h"

namespace platform::sim {

struct HolderRecord {
    std::uint32_t pid;  // 0: a free slot
    std::uint32_t unused;
    std::uint64_t start_time;  // in ticks since the host's boot
    char program[48];          // its file name, for the refusal that names it
};

inline constexpr std::size_t kMaxHolderRecords = 64;

struct HolderTable {
    HolderRecord records[kMaxHolderRecords];
};

// Records the process; false when every slot holds another process.
inline bool put_holder(HolderTable& table, std::uint32_t pid, std::uint64_t start_time,
                       const char* program) {
    HolderRecord* slot = slot_for(table.records, pid);
    if (!slot) return false;
    *slot = {pid, 0, start_time, {}};
    std::strncpy(slot->program, program, sizeof slot->program - 1);
    return true;
}

inline void drop_holder(HolderTable& table, std::uint32_t pid, std::uint64_t start_time) {
    free_slot(table.records, pid, start_time);
}

}  // namespace platform::sim
