// The processes of a machine that set an affinity, each with its mask: kept in the machine's
// shared state, so that setting a mask is a store in memory every process sees, never a file.
// A record names its process by id and start time, so that a later process with the same id
// never inherits it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::sim {

inline constexpr std::int32_t kLevelUnknown = -2;  // the process was not looked at yet
inline constexpr std::int32_t kNoWorkload = -1;    // it is not a workload program

struct ProcessRecord {
    std::uint32_t pid;   // 0: a free slot
    std::int32_t level;  // its workload level, found once: a program sets masks after its exec
    std::uint64_t start_time;  // in ticks since the host's boot
    std::uint64_t mask;
};

inline constexpr std::size_t kMaxProcessRecords = 128;

struct ProcessTable {
    ProcessRecord records[kMaxProcessRecords];
};

// The record of the process `pid` that started at `start_time`; null when it set no mask.
inline const ProcessRecord* find_record(const ProcessTable& table, std::uint32_t pid,
                                        std::uint64_t start_time) {
    for (const auto& r : table.records)
        if (r.pid == pid && pid != 0 && r.start_time == start_time) return &r;
    return nullptr;
}

// The slot of the process `pid` among `records`: its own, else one an earlier process of that
// id left, else a free one; null when every slot holds another process.
template <class Record, std::size_t N>
Record* slot_for(Record (&records)[N], std::uint32_t pid) {
    Record* slot = nullptr;
    for (auto& r : records) {
        if (r.pid == pid) return &r;
        if (!slot && r.pid == 0) slot = &r;
    }
    return slot;
}

// Frees the record of the process `pid` that started at `start_time`, if it is still there.
template <class Record, std::size_t N>
void free_slot(Record (&records)[N], std::uint32_t pid, std::uint64_t start_time) {
    for (auto& r : records)
        if (r.pid == pid && r.start_time == start_time) r = {};
}

// Records the mask of the process `pid`; false when every slot holds another process's record.
inline bool put_record(ProcessTable& table, std::uint32_t pid, std::uint64_t start_time,
                       std::uint64_t mask) {
    ProcessRecord* slot = slot_for(table.records, pid);
    if (!slot) return false;
    bool same = slot->pid == pid && slot->start_time == start_time;
    *slot = {pid, same ? slot->level : kLevelUnknown, start_time, mask};
    return true;
}

inline void drop_record(ProcessTable& table, std::uint32_t pid, std::uint64_t start_time) {
    free_slot(table.records, pid, start_time);
}

// When the host started the process `pid`, in ticks since its boot; nullopt for a process that
// is gone or has ended and waits to be reaped.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid);

// Whether the record's process still runs: the same id, started at the same time.
inline bool still_runs(const ProcessRecord& r) {
    return r.pid != 0 && process_start_time(r.pid) == r.start_time;
}

}  // namespace platform::sim
