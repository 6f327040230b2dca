// CPUID and affinity of the simulated processors. Affinity is the process's (and the thread's)
// own view; a thread runs on the lowest processor its affinity allows. A process's mask is also
// recorded in the machine's shared state with the process's start time, so that a later process
// with the same id never inherits it. The host threads stay where the host puts them: a load
// heats its simulated processor whatever host CPU it gets. Only a machine whose heat follows the
// host CPU time a load got pins them: processor n runs on the host CPU n modulo the host CPUs the
// process may use. On a machine whose hardware is the host's, processor n is the host processor
// behind it (where the process may use it), so that a load heats the processor it reads.
#include "platform/cpu.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "sim/state/hardware_state.h"
#include "sim/state/process_table.h"
#include "sim/state/readings.h"

namespace platform::cpu {
namespace {

namespace fs = std::filesystem;

// The process's mask on the machine it was set on (a process that moves to another machine, as
// a test does, starts there on all its processors). 0: all processors of the system.
std::mutex g_process_mask_mutex;
std::uint64_t g_process_mask = 0;
std::uint64_t g_process_mask_generation = 0;   // the machine generation it was set in
thread_local std::uint64_t t_thread_mask = 0;  // 0: the process's mask

std::uint32_t count_of(sim::HardwareMapping* hw) {
    if (!hw) return 1;
    sim::HardwareMapping::Lock lock(*hw);
    return hw->state().processor_count;
}

std::uint64_t all_of(std::uint32_t count) {
    return count >= 64 ? ~0ull : (1ull << count) - 1;
}

std::mutex g_set_mutex;  // keeps the mask, its record and the host pinning in step

// This process's start time, looked up once per process (a forked child looks again).
std::optional<std::uint64_t> own_start_time() {
    static std::uint32_t pid = 0;
    static std::optional<std::uint64_t> start;
    auto self = static_cast<std::uint32_t>(getpid());
    if (pid != self) {
        start = sim::process_start_time(self);
        pid = self;
    }
    return start;
}

// A copy of the machine's process records, so that the host is asked about them outside the lock.
std::vector<sim::ProcessRecord> records_of(sim::HardwareMapping& hw) {
    std::vector<sim::ProcessRecord> records;
    sim::HardwareMapping::Lock lock(hw);
    for (const auto& r : hw.state().processes.records)
        if (r.pid) records.push_back(r);
    return records;
}

// Frees the records of the processes that have ended.
void sweep_ended(sim::HardwareMapping& hw) {
    std::vector<sim::ProcessRecord> ended;
    for (const auto& r : records_of(hw))
        if (!sim::still_runs(r)) ended.push_back(r);
    sim::HardwareMapping::Lock lock(hw);
    for (const auto& r : ended) sim::drop_record(hw.state().processes, r.pid, r.start_time);
}

// The host processor behind each simulated one on a host-backed machine; -1: none.
std::int32_t g_host_cpu[sim::kMaxProcessors];

// Records the mask; true when the machine wants the host threads pinned to it.
bool record_mask(std::uint64_t mask) {
    auto hw = sim::current_hardware();
    auto start = own_start_time();
    if (!hw || !start) return false;
    auto self = static_cast<std::uint32_t>(getpid());
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            sim::HardwareMapping::Lock lock(*hw);
            auto& s = hw->state();
            if (sim::put_record(s.processes, self, *start, mask)) {
                // Told under the same hold as the record: nobody sees the record before the
                // readings count it.
                sim::workloads_changed(s);
                for (std::uint32_t n = 0; n < sim::kMaxProcessors; ++n)
                    g_host_cpu[n] = s.host.backed && n < s.processor_count
                                        ? static_cast<std::int32_t>(s.host.host_cpu[n])
                                        : -1;
                return s.thermal.measured_load != 0 || s.host.backed != 0;
            }
        }
        sweep_ended(*hw);
    }
    return false;
}

// The host CPUs the process could use before it first pinned itself.
const std::vector<int>& host_cpus() {
    static const std::vector<int> cpus = [] {
        std::vector<int> all;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) all.push_back(c);
        if (all.empty()) all.push_back(0);
        return all;
    }();
    return cpus;
}

// A file name that is a thread id.
std::optional<std::uint32_t> id_of(const fs::path& file) {
    const std::string name = file.filename().string();
    std::uint32_t id = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size() || name.empty()) return std::nullopt;
    return id;
}

// Every thread of the process, so that the whole process runs where its mask says; unpinned
// (or the whole system's mask), the process has back all its host CPUs.
void pin_host_threads(std::uint64_t mask, bool pin) {
    static bool pinned = false;
    if (!pin && !pinned) return;  // nothing to give back: the host threads were never moved
    const auto& cpus = host_cpus();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (!pin) {
        for (int c : cpus) CPU_SET(c, &set);
    } else {
        for (std::uint32_t n = 0; n < 64; ++n) {
            if (!(mask & (1ull << n))) continue;
            const std::int32_t host = n < sim::kMaxProcessors ? g_host_cpu[n] : -1;
            if (host >= 0 && std::find(cpus.begin(), cpus.end(), host) != cpus.end())
                CPU_SET(host, &set);
            else
                CPU_SET(cpus[n % cpus.size()], &set);
        }
    }
    pinned = pin;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (auto tid = id_of(it->path()))
            sched_setaffinity(static_cast<pid_t>(*tid), sizeof set, &set);
    }
}

// The readings brought up to now before a record changes, so that what ran before it counts as
// it was; record_mask tells them again as the record changes.
void note_workload_change() {
    auto hw = sim::current_hardware();
    if (!hw) return;
    sim::HardwareMapping::Lock lock(*hw);
    sim::workloads_changed(hw->state());
}

std::uint32_t word(const char* text) {
    std::uint32_t w = 0;
    std::memcpy(&w, text, 4);  // first character in the lowest byte
    return w;
}

}  // namespace

std::uint32_t processor_count() {
    return count_of(sim::current_hardware().get());
}

std::uint64_t system_affinity_mask() {
    return all_of(processor_count());
}

std::uint64_t process_affinity_mask() {
    std::uint64_t mask = 0;
    {
        std::lock_guard lock(g_process_mask_mutex);
        if (g_process_mask && g_process_mask_generation == base::machine_generation())
            mask = g_process_mask;
    }
    return mask ? mask : system_affinity_mask();
}

bool set_process_affinity_mask(std::uint64_t mask) {
    std::uint64_t system = system_affinity_mask();
    if (mask == 0 || (mask & ~system)) return false;
    host_cpus();  // taken before the first pinning narrows them
    std::lock_guard lock(g_set_mutex);
    {
        std::lock_guard lock(g_process_mask_mutex);
        g_process_mask = mask;
        g_process_mask_generation = base::machine_generation();
    }
    note_workload_change();  // what ran before the change heats as it was
    bool recorded = record_mask(mask);
    pin_host_threads(mask, recorded && mask != system);
    return true;
}

std::optional<std::uint64_t> process_affinity_of(std::uint32_t pid) {
    auto hw = sim::current_hardware();
    auto start = sim::process_start_time(pid);
    if (!hw || !start) return std::nullopt;
    sim::HardwareMapping::Lock lock(*hw);
    const sim::ProcessRecord* r = sim::find_record(hw->state().processes, pid, *start);
    if (!r) return std::nullopt;
    return r->mask;
}

std::vector<std::uint32_t> processes_with_affinity() {
    std::vector<std::uint32_t> live;
    auto hw = sim::current_hardware();
    if (!hw) return live;
    for (const auto& r : records_of(*hw))
        if (sim::still_runs(r)) live.push_back(r.pid);
    return live;
}

std::optional<std::uint64_t> set_thread_affinity_mask(std::uint64_t mask) {
    if (mask == 0 || (mask & ~process_affinity_mask())) return std::nullopt;
    std::uint64_t previous = t_thread_mask ? t_thread_mask : process_affinity_mask();
    t_thread_mask = mask;
    return previous;
}

std::uint32_t current_processor() {
    std::uint64_t mask = t_thread_mask ? t_thread_mask : process_affinity_mask();
    std::uint32_t n = 0;
    while (n < 63 && !(mask & (1ull << n))) ++n;
    return n;
}

bool cpuid_available() {
    auto hw = sim::current_hardware();
    if (!hw) return false;
    sim::HardwareMapping::Lock lock(*hw);
    return hw->state().processors[0].cpuid_available != 0;
}

CpuidResult cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    auto hw = sim::current_hardware();
    if (!hw) return {};
    std::uint32_t n = current_processor();  // before the lock: it reads the processor count
    sim::HardwareMapping::Lock lock(*hw);
    const auto& s = hw->state();
    const sim::ProcessorState& p = s.processors[n < s.processor_count ? n : 0];
    if (leaf > p.max_leaf && leaf < 0x80000000u) leaf = p.max_leaf;  // as real processors do
    switch (leaf) {
        case 0:
            return {p.max_leaf, word(p.vendor), word(p.vendor + 8), word(p.vendor + 4)};
        case 1: {
            std::uint32_t family = p.family & 0xF, extended_family = 0, extended_model = 0;
            std::uint32_t eax = p.stepping | p.model << 4 | family << 8 | p.type << 12 |
                                extended_model << 16 | extended_family << 20;
            std::uint32_t ebx =
                (p.logical_per_package & 0xFF) << 16 | (p.apic_id & 0xFF) << 24 | 8u << 8;
            return {eax, ebx, p.features_ecx, p.features_edx};
        }
        case 4: {
            // Four cache levels; a sub-leaf past them answers zero.
            if (subleaf >= 4) return {};
            std::uint32_t type = subleaf == 1 ? 2 : 1, level = subleaf < 2 ? 1 : subleaf;
            std::uint32_t eax = type | level << 5 | 1u << 8 | (p.cores_per_package - 1) << 26;
            return {eax, 0x01C0003F, 0x3F, 0};
        }
        default:
            return {};
    }
}

}  // namespace platform::cpu
