#include "sim/processes/workload_loads.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "posix/atomic_file.h"
#include "sim/processes/workload_processes.h"

namespace platform::sim {
namespace {

// What the host says of a process: its state letter and its busy time so far.
struct ProcessStat {
    char state = 0;
    double cpu_seconds = 0;
};
std::optional<ProcessStat> process_stat(std::uint32_t pid) {
    std::string stat;
    if (!posix::read_file("/proc/" + std::to_string(pid) + "/stat", stat)) return std::nullopt;
    auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name_end + 2));
    ProcessStat out;
    std::string skip;
    fields >> out.state;
    for (int field = 4; field < 14; ++field) fields >> skip;
    double utime = 0, stime = 0;
    if (!(fields >> utime >> stime)) return std::nullopt;
    out.cpu_seconds = (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return out;
}

// Running or ready to run: neither stopped (a debugger's or a job control's stop) nor ended.
bool runs(char state) {
    return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

}  // namespace

void measure_workload_loads(HardwareState& hw, std::uint64_t now) {
    auto& th = hw.thermal;
    double interval = th.load_time_us ? (now - th.load_time_us) / 1e6 : 0;
    std::uint64_t previous = th.load_time_us;
    th.load_time_us = now;
    double load[kMaxProcessors] = {};
    for (const WorkloadProcess& w : workload_processes(hw)) {
        std::uint32_t pid = w.pid, cpu = w.processor;
        std::uint64_t start = w.start_time;
        auto stat = process_stat(pid);
        if (!stat || cpu >= hw.processor_count) continue;
        const double level = std::clamp(w.level / 100.0, 0.0, 1.0);
        if (!th.measured_load) {
            if (runs(stat->state)) load[cpu] += level;
            continue;
        }
        const double busy = stat->cpu_seconds;
        // The busy time of the interval, remembered per process in the state. A process first
        // seen now started within the interval: all its busy time so far belongs to it, however
        // seldom the machine is looked at.
        WorkloadSample* slot = nullptr;
        for (auto& s : th.samples)
            if (s.pid == pid && s.start_time == start) slot = &s;
        if (!slot)
            for (auto& s : th.samples)
                if (s.pid == 0 || s.seen_us < previous) {
                    s = {pid, start, 0.0, now};
                    slot = &s;
                    break;
                }
        if (!slot) continue;
        double ran =
            interval > 0 ? std::clamp((busy - slot->cpu_seconds) / interval, 0.0, 1.0) : 1.0;
        slot->cpu_seconds = busy;
        slot->seen_us = now;
        load[cpu] += level * ran;
    }
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        hw.processors[i].load = std::min(load[i], 1.0);
}

}  // namespace platform::sim
