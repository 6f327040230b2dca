#include "sim/processes/workload_processes.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "posix/atomic_file.h"

namespace platform::sim {
namespace {

namespace fs = std::filesystem;

// A workload program: its level from its command line ("name level processor").
std::optional<int> workload_level(std::uint32_t pid) {
    std::string cmdline;
    if (!posix::read_file("/proc/" + std::to_string(pid) + "/cmdline", cmdline))
        return std::nullopt;
    std::string program = cmdline.substr(0, cmdline.find('\0'));
    program = fs::path(program).filename().string();
    if (program != "ObrinBurnixVer1p0.exe" && program != "DunmarBurnixVer0p3.exe")
        return std::nullopt;
    auto at = cmdline.find('\0');
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(cmdline.c_str() + at + 1);
}

}  // namespace

std::vector<WorkloadProcess> workload_processes(HardwareState& hw) {
    std::vector<WorkloadProcess> out;
    for (ProcessRecord& r : hw.processes.records) {
        if (r.pid == 0 || r.mask == 0) continue;
        if (r.level == kLevelUnknown) r.level = workload_level(r.pid).value_or(kNoWorkload);
        if (r.level == kNoWorkload) continue;
        if (!still_runs(r)) {
            r = {};  // an ended workload's record goes with it
            continue;
        }
        std::uint32_t cpu = 0;
        while (!(r.mask & (1ull << cpu))) ++cpu;
        out.push_back({r.pid, r.start_time, r.level, cpu});
    }
    return out;
}

}  // namespace platform::sim
