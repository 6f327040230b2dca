#include "platform/sim/machine_holders.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <thread>

#include "posix/atomic_file.h"
#include "sim/state/hardware_state.h"
#include "sim/state/holding.h"

namespace platform::sim {
namespace {

std::atomic<bool> g_unheld{false};

struct Self {
    std::uint32_t pid;
    std::optional<std::uint64_t> start_time;
    std::string program;
};

std::string program_of_this_process() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "?";
    return std::filesystem::path(std::string(path, static_cast<std::size_t>(n))).filename();
}

// Asked again after a fork: the child is another process.
Self self() {
    auto pid = static_cast<std::uint32_t>(::getpid());
    return {pid, process_start_time(pid), program_of_this_process()};
}

bool runs(const HolderRecord& r) {
    return r.pid != 0 && process_start_time(r.pid) == r.start_time;
}

// The records of processes that ended are freed; the others than `self_pid`, in table order.
std::vector<HolderRecord> live_holders(HolderTable& table, std::uint32_t self_pid) {
    std::vector<HolderRecord> live;
    for (auto& r : table.records) {
        if (r.pid == 0) continue;
        if (!runs(r))
            r = {};
        else if (r.pid != self_pid)
            live.push_back(r);
    }
    return live;
}

// The holders' table is kept under the machine's lock, never the state's: a holder stopped
// (SIGSTOP) while it holds the state's lock must not keep its holders from being told.
std::vector<HolderRecord> holder_records(const std::filesystem::path& machine) {
    auto hw = HardwareMapping::open(machine);
    if (!hw) return {};
    posix::FileLock lock(machine_lock_file(machine));
    if (!lock.held()) return {};
    return live_holders(hw->state().holders, static_cast<std::uint32_t>(::getpid()));
}

std::vector<MachineHolder> named(const std::vector<HolderRecord>& records) {
    std::vector<MachineHolder> out;
    for (const auto& r : records)
        out.push_back({r.pid, std::string(r.program, strnlen(r.program, sizeof r.program))});
    return out;
}

// Field 4 of /proc/<pid>/stat; 0 when it cannot be read.
std::uint32_t parent_of(std::uint32_t pid) {
    std::string stat;
    if (!posix::read_file("/proc/" + std::to_string(pid) + "/stat", stat)) return 0;
    auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    std::uint32_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// Still the process recorded, checked right before: a reused id is never signalled.
void ask_to_end(const HolderRecord& r) {
    if (runs(r)) ::kill(static_cast<pid_t>(r.pid), SIGTERM);
}

// Waits until none of `records` runs or the deadline; returns those still running.
std::vector<HolderRecord> wait_for_end(std::vector<HolderRecord> records,
                                       std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        std::erase_if(records, [](const HolderRecord& r) { return !runs(r); });
        if (records.empty() || std::chrono::steady_clock::now() >= deadline) return records;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::filesystem::path machine_lock_file(const std::filesystem::path& machine) {
    return machine / "machine.lock";
}

void hold_machine(HardwareMapping* mapping, const std::filesystem::path& machine) {
    if (!mapping || g_unheld) return;
    auto me = self();
    if (!me.start_time) return;
    posix::FileLock lock(machine_lock_file(machine));
    // A state retired meanwhile was replaced or removed by a boot or power-off: the next state
    // is the one to hold.
    if (!lock.held() || mapping->retired()) return;
    HolderTable& table = mapping->state().holders;
    live_holders(table, me.pid);  // frees the slots of ended processes first
    put_holder(table, me.pid, *me.start_time, me.program.c_str());
}

void release_machine(HardwareMapping* mapping, const std::filesystem::path& machine) {
    if (!mapping || g_unheld) return;
    auto pid = static_cast<std::uint32_t>(::getpid());
    auto start = process_start_time(pid);
    if (!start) return;
    posix::FileLock lock(machine_lock_file(machine));
    if (lock.held()) drop_holder(mapping->state().holders, pid, *start);
}

std::vector<MachineHolder> claim_machine(const std::filesystem::path& machine) {
    auto hw = HardwareMapping::open(machine);
    if (!hw) return {};
    return named(live_holders(hw->state().holders, static_cast<std::uint32_t>(::getpid())));
}

std::vector<MachineHolder> machine_holders(const std::filesystem::path& machine) {
    return named(holder_records(machine));
}

std::vector<MachineHolder> end_machine_holders(const std::filesystem::path& machine,
                                               std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    auto records = holder_records(machine);
    // The programs first, which end what they started in order (a monitor its workloads);
    // then whatever is left.
    std::vector<HolderRecord> programs, rest;
    for (const auto& r : records) {
        bool started_by_holder = false;
        for (const auto& other : records) started_by_holder |= parent_of(r.pid) == other.pid;
        (started_by_holder ? rest : programs).push_back(r);
    }
    for (const auto& r : programs) ask_to_end(r);
    auto left = wait_for_end(programs, deadline);
    rest = wait_for_end(rest, std::chrono::steady_clock::now());
    for (const auto& r : rest) ask_to_end(r);
    rest = wait_for_end(rest, deadline);
    left.insert(left.end(), rest.begin(), rest.end());
    return named(left);
}

std::string holders_text(const std::vector<MachineHolder>& holders) {
    std::string text;
    for (const auto& h : holders)
        text += (text.empty() ? "" : ", ") + h.program + " (process " + std::to_string(h.pid) + ")";
    return text;
}

void use_machines_unheld() {
    g_unheld = true;
}

}  // namespace platform::sim
