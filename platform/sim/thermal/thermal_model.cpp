#include "sim/thermal/thermal_model.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "posix/atomic_file.h"
#include "sim/power/policy_shares.h"
#include "sim/processes/workload_processes.h"
#include "sim/state/registers.h"
#include "sim/thermal/thermal_network.h"

namespace platform::sim {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kLoadPeriodUs = 250'000;
constexpr std::uint64_t kQuantumUs = 1'000;

std::uint64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The share of the clock a modulation register lets run: its duty in parts of 2^width.
double share_of(std::uint64_t value, reg::Field enable, reg::Field duty) {
    if (!enable.set_in(value) || duty.width == 0) return 1.0;
    std::uint64_t parts = duty.get(value);
    return parts == 0 ? 1.0 : static_cast<double>(parts) / (1u << duty.width);
}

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

// Each workload's level, summed on its processor: while its process runs, or, with a measured
// load, times the share of the interval it ran on the host.
void measure_loads(HardwareState& hw, std::uint64_t now) {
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
    for (std::uint32_t i = 0; i < hw.processor_count; ++i) {
        hw.processors[i].load = std::min(load[i], 1.0);
        hw.processors[i].idle_state = load[i] > 0.05 ? 0 : hw.thermal.idle_cstate;
    }
}

}  // namespace

double running_share(const HardwareState& hw, const ProcessorState& p) {
    return share_of(static_cast<std::uint32_t>(p.msr_clock_modulation), reg::kModulationEnable,
                    reg::kModulationDuty) *
           share_of(hw.chipset.processor_control, reg::kControlThrottleEnable,
                    {hw.chipset.duty_offset, hw.chipset.duty_width});
}

bool thermal_monitor_active(const ProcessorState& p) {
    return p.forced_tm >= 0 ? p.forced_tm != 0 : p.tm_active != 0;
}

std::uint32_t effective_mhz(const HardwareState& hw, const ProcessorState& p) {
    if (p.forced_mhz >= 0) return static_cast<std::uint32_t>(p.forced_mhz);
    // The top operating point under load, the lowest (half) when idle or when the Thermal
    // Monitor is pinned on; never above what the Thermal Monitor's regulation, the power
    // policies and the OS's cooling allow.
    bool pinned_monitor = thermal_monitor_active(p) && !p.tm_active;
    double mhz = p.load > 0.05 && !pinned_monitor ? p.max_mhz : p.max_mhz / 2.0;
    mhz = std::min(mhz, p.max_mhz * frequency_share(hw, p));
    return static_cast<std::uint32_t>(mhz * running_share(hw, p) + 0.5);
}

void advance_model(HardwareState& hw) {
    auto& th = hw.thermal;
    std::uint64_t now = now_us();
    if (th.model_time_us == 0) th.model_time_us = now;
    // Every request of a poll asks: within a quantum the model stays where it is, so that a poll
    // advances it about once whatever the number of processors; the time is not lost.
    bool loads_due = now - th.load_time_us >= kLoadPeriodUs;
    if (!loads_due && now - th.model_time_us < kQuantumUs) return;
    // What ran since the last measurement heats the interval it ran in.
    if (loads_due) measure_loads(hw, now);
    double seconds = static_cast<double>(now - th.model_time_us) / 1e6 * th.acceleration;
    th.model_time_us = now;
    run_model(hw, seconds);
}

void note_workload_change(HardwareState& hw) {
    advance_model(hw);
    hw.thermal.load_time_us = 0;  // the next look measures again
}

}  // namespace platform::sim
