// The programs that hold a machine: every process that mapped its hardware to use it (kelvo,
// kelvo-cli, a process that loaded Zelka, a workload). Kept in the machine's shared state; a
// record names its process by id and start time, so that a later process with the same id is
// never taken for a holder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Records the process in its own slot, else one an earlier process of that id left, else a
// free one; false when every slot holds another process.
inline bool put_holder(HolderTable& table, std::uint32_t pid, std::uint64_t start_time,
                       const char* program) {
    HolderRecord* slot = nullptr;
    for (auto& r : table.records) {
        if (r.pid == pid) {
            slot = &r;
            break;
        }
        if (!slot && r.pid == 0) slot = &r;
    }
    if (!slot) return false;
    *slot = {pid, 0, start_time, {}};
    std::strncpy(slot->program, program, sizeof slot->program - 1);
    return true;
}

// Frees the record of the process `pid` that started at `start_time`, if it is still there.
inline void drop_holder(HolderTable& table, std::uint32_t pid, std::uint64_t start_time) {
    for (auto& r : table.records)
        if (r.pid == pid && r.start_time == start_time) r = {};
}

}  // namespace platform::sim
