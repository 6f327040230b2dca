#include "runs/workload_processes.h"

#include <memory>
#include <mutex>

#include "hw/processor_check.h"
#include "hw/workload_select.h"
#include "platform/cpu.h"
#include "platform/processes.h"
#include "shared/app_state.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

namespace {

// One build's processes: the level of the next start and the workload per processor.
struct WorkloadProcessTable {
    std::mutex lock;  // the GUI and the test thread start and stop workloads
    int Level = 100;
    std::unique_ptr<platform::processes::Process> Process[MaxProcessors];
};

template <int Build>
struct Burnix {
    static WorkloadProcessTable& Table() {
        static WorkloadProcessTable table;
        return table;
    }
    static const char* File() {
        return Build == 0 ? "ObrinBurnixVer1p0.exe" : "DunmarBurnixVer0p3.exe";
    }

    static std::uint32_t Init(std::uint32_t*) {
        TraceMessage("KELVO: Initializing Velko!!!");
        std::lock_guard lock(Table().lock);
        for (auto& p : Table().Process) p.reset();
        Table().Level = 100;
        return 0;
    }
    static std::uint32_t SetPowerLevel(std::uint32_t level) {
        std::lock_guard lock(Table().lock);
        Table().Level = static_cast<int>(level);
        return 0;
    }
    static std::uint32_t Start(std::uint32_t p) {
        if (p >= MaxProcessors) return 1;
        std::lock_guard lock(Table().lock);
        std::string command = FormatText("%s %d %d", File(), Table().Level, static_cast<int>(p));
        std::uint32_t error = 0;
        // Found beside the program, never in the directory it was started from.
        auto process = platform::processes::create_process(File(), command, error);
        if (!process) {
            AppendResult(
                1,
                Stamp(FormatText(
                    "  Error starting the work load (Error:%d).\r\nPlease make sure that %s is present",
                    static_cast<int>(error), File())));
            return 1;
        }
        Table().Process[p] = std::move(process);  // an earlier one is ended first
        return 0;
    }
    static std::uint32_t Stop(std::uint32_t p) {
        if (p >= MaxProcessors) return 0;
        std::lock_guard lock(Table().lock);
        if (Table().Process[p]) {
            Table().Process[p]->terminate(1);
            Table().Process[p].reset();
        }
        return 0;
    }
    static std::uint32_t Exit() { return 0; }
    static WorkloadState State(std::uint32_t p) {
        using platform::processes::ProcessState;
        std::lock_guard lock(Table().lock);
        if (p >= MaxProcessors || !Table().Process[p]) return WorkloadState::None;
        switch (Table().Process[p]->state()) {
            case ProcessState::Running:
                return WorkloadState::Running;
            case ProcessState::Stopped:
                return WorkloadState::Stopped;
            case ProcessState::Ended:
                break;
        }
        return WorkloadState::Ended;
    }
    static std::uint32_t Pid(std::uint32_t p) {
        std::lock_guard lock(Table().lock);
        return p < MaxProcessors && Table().Process[p] ? Table().Process[p]->pid() : 0;
    }
};

constexpr BurnixEntries kObrin{Burnix<0>::Init, Burnix<0>::SetPowerLevel, Burnix<0>::Start,
                               Burnix<0>::Stop, Burnix<0>::Exit};
constexpr BurnixEntries kDunmar{Burnix<1>::Init, Burnix<1>::SetPowerLevel, Burnix<1>::Start,
                                Burnix<1>::Stop, Burnix<1>::Exit};

}  // namespace

const BurnixEntries& ObrinEntries() {
    return kObrin;
}
const BurnixEntries& DunmarEntries() {
    return kDunmar;
}

const BurnixEntries* BoundBurnix() {
    switch (g_WorkloadClass) {
        case WorkloadClass::Obrin:
            return &kObrin;
        case WorkloadClass::Dunmar:
            return &kDunmar;
        default:
            return nullptr;
    }
}

std::uint32_t WorkloadProcessId(std::uint32_t processor) {
    switch (g_WorkloadClass) {
        case WorkloadClass::Obrin:
            return Burnix<0>::Pid(processor);
        case WorkloadClass::Dunmar:
            return Burnix<1>::Pid(processor);
        default:
            return 0;
    }
}

WorkloadState WorkloadStateOf(std::uint32_t processor) {
    switch (g_WorkloadClass) {
        case WorkloadClass::Obrin:
            return Burnix<0>::State(processor);
        case WorkloadClass::Dunmar:
            return Burnix<1>::State(processor);
        default:
            return WorkloadState::None;
    }
}

bool WorkloadSettled(std::uint32_t processor) {
    std::uint32_t pid = WorkloadProcessId(processor);
    return pid == 0 || platform::cpu::process_affinity_of(pid) == 1ull << processor;
}

bool StartWorkload(std::uint32_t p) {
    TraceMessage("Calling BurnixStart()");
    std::uint32_t family_model = g_ProcessorInfo.CPUSignature & 0xFF0;
    std::uint32_t result;
    if (family_model == 0x6E0) {
        result = kObrin.Start(p);
    } else if (family_model == 0x6F0 || family_model == 0x660) {
        TraceMessage("Calling BurnixStart() for dunmar");
        result = kDunmar.Start(p);
    } else {
        return false;
    }
    if (result != 0) {
        AppendResult(1, "Start Workload failed - try again");
        StopWorkload(p);
        return false;
    }
    AppendResult(1,
                 Stamp(FormatText("  ** Workload Started (Processor %d) **", static_cast<int>(p))));
    return true;
}

void StopWorkload(std::uint32_t p) {
    TraceMessage("Calling BurnixStop()");
    if (const BurnixEntries* burnix = BoundBurnix()) burnix->Stop(p);
    bool monitor = ReadFlags(g_Settings.TestFlags) & MonitorMode;
    AppendResult(1, Stamp(FormatText(monitor ? "  ** Workload Stopped (Processor %d) **"
                                             : "  ** Test Stopped (Processor %d) **",
                                     static_cast<int>(p))));
}

void ResetWorkloadProcessesState() {
    for (std::uint32_t p = 0; p < MaxProcessors; ++p) {
        kObrin.Stop(p);
        kDunmar.Stop(p);
    }
}
