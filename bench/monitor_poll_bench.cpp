// One poll of the monitor: what watching a machine costs the machine. CPU time per poll for the
// default notebook and for a machine of 32 processors.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>

#include "app/main_dlg.h"
#include "app/shared_state.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "platform/sim/machine.h"
#include "res/resources.h"
#include "sensing/digital_thermal_sensor.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "testing/monitor.h"

namespace {

// The process clock adds up the CPU time of all threads, so work done on other threads counts,
// while time spent waiting does not.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The argument is the number of processors written into the simulated machine's profile. The
// machine is selected and booted in a fresh folder before the driver and processor set-up, and all
// of that stays outside the measured loop.
void BM_MonitorPoll(benchmark::State& state) {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/kelvo-bench-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);
    platform::sim::select_machine(dir);
    setenv("KELVO_MACHINE", dir.c_str(), 1);
    std::string toml = "[processor]\ncount = " + std::to_string(state.range(0)) + "\n";
    auto profile = platform::sim::parse_profile(toml, "bench");
    platform::sim::boot(dir, *profile.profile);
    ResetSharedState();
    InstallResources();
    CMainDlg dialog;
    g_MainDlg = &dialog;
    SetDefaultSettings(&g_Settings);
    SetupSupportDriver();
    PerformProcessorCheck(&g_ProcessorInfo);
    InitPollexPointers();
    CallGetProcessorCount(&g_ProcessorCount);
    DetermineTjMax();
    MonitorPoller poller;
    poller.SetUp();
    double cpu = CpuSeconds();
    for (auto _ : state) {
        poller.Poll();
        // Keeps the pane from growing with the iteration count; the occasional reset is part of
        // the measured cost.
        if (dialog.ResultsList()->count() > 10000) dialog.ResultsList()->reset();
    }
    // Seconds to microseconds, shared over the polls: 0.5 s for 1,000 polls gives 500. The clock
    // is read before the cleanup below.
    state.counters["cpu_us/poll"] =
        benchmark::Counter((CpuSeconds() - cpu) * 1e6 / state.iterations());
    ResetSharedState();
    unsetenv("KELVO_MACHINE");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MonitorPoll)->Arg(2)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
