// One poll of the monitor: what watching a machine costs the machine, for the default notebook
// and for a machine of 32 processors. Two figures side by side:
//   MonitorPoll       polls back to back, the machine selected in-process;
//   MonitorPollAsRun  the path of the real program's poll thread: the machine found from the
//                     environment, a sleep between polls (caches and the model go cold), the
//                     CPU time of the polling thread alone;
//   ColdRead          one read of the poll alone after the sleep, layer by layer;
// and beside them IdleWake, what waking a thread from the same sleep costs by itself. Each is
// measured on the simulated machine (host 0) and on a machine booted with --host on a fixture
// tree of the kernel's files (host 1): a poll there reads the host's files (at most every 50 ms,
// so MonitorPoll's back-to-back polls mostly find them read; MonitorPollAsRun reads them at
// every poll).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>

#include "app/main_dlg.h"
#include "app/shared_state.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "platform/machine_report.h"
#include "platform/sim/machine.h"
#include "platform/thread.h"
#include "res/resources.h"
#include "runs/monitor.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/thermal_zones.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "support/host_tree.h"
#include "temp_dir.h"

namespace {

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A booted machine of `processors` and the tool set up on it as the start-up leaves it.
class PolledMachine {
public:
    PolledMachine(std::uint32_t processors, bool from_environment, bool host) {
        dir_ = kelvo_bench::make_temp_dir();
        setenv("KELVO_MACHINE", dir_.c_str(), 1);
        platform::sim::select_machine(from_environment ? std::filesystem::path{} : dir_);
        std::string toml = "[processor]\ncount = " + std::to_string(processors) + "\n";
        if (host) {
            kelvo_test::notebook_of(tree_, processors);
            toml += "[host]\nroot = \"" + tree_.root().string() + "\"\n";
        }
        auto profile = platform::sim::parse_profile(toml, "bench");
        profile.profile->host.backed = host;
        platform::sim::boot(dir_, *profile.profile);
        ResetSharedState();
        InstallResources();
        g_MainDlg = &dialog_;
        SetDefaultSettings(&g_Settings);
        SetupSupportDriver();
        PerformProcessorCheck(&g_ProcessorInfo);
        InitPollexPointers();
        CallGetProcessorCount(&g_ProcessorCount);
        DetermineTjMax();
        poller_.SetUp();
    }
    ~PolledMachine() {
        ResetSharedState();
        platform::sim::select_machine({});
        unsetenv("KELVO_MACHINE");
        std::filesystem::remove_all(dir_);
    }
    void Poll() {
        poller_.Poll();
        if (dialog_.ResultsList()->count() > 10000) dialog_.ResultsList()->reset();
    }

private:
    kelvo_test::HostTree tree_;
    std::filesystem::path dir_;
    CMainDlg dialog_;
    MonitorPoller poller_;
};

void BM_MonitorPoll(benchmark::State& state) {
    PolledMachine machine(static_cast<std::uint32_t>(state.range(0)), false, state.range(1) != 0);
    double cpu = ThreadCpuSeconds();
    for (auto _ : state) machine.Poll();
    state.counters["cpu_us/poll"] =
        benchmark::Counter((ThreadCpuSeconds() - cpu) * 1e6 / state.iterations());
}
BENCHMARK(BM_MonitorPoll)
    ->ArgNames({"cpus", "host"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({32, 0})
    ->Args({32, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_MonitorPollAsRun(benchmark::State& state) {
    PolledMachine machine(static_cast<std::uint32_t>(state.range(0)), true, state.range(2) != 0);
    std::stop_source run;
    for (auto _ : state) {
        platform::sleep_unless_stopped(run.get_token(), static_cast<std::uint32_t>(state.range(1)));
        double cpu = ThreadCpuSeconds();
        machine.Poll();
        state.SetIterationTime(ThreadCpuSeconds() - cpu);
    }
    state.counters["poll_period_ms"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_MonitorPollAsRun)
    ->ArgNames({"cpus", "period", "host"})
    ->Args({2, 100, 0})
    ->Args({2, 100, 1})
    ->Args({32, 100, 0})
    ->Args({32, 100, 1})
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

// One read of the poll alone, after the poll's sleep, on the default notebook: what each layer
// costs cold. Nothing (the CPU-time clock around nothing), the machine's own report (its lookup
// and lock, no request), one driver request through Zelka.dll (a frequency), two of the same
// kind (the second finds the path warm), and the thermal zones (their own path).
void BM_ColdRead(benchmark::State& state, void (*read)()) {
    PolledMachine machine(2, true, false);
    std::stop_source run;
    for (auto _ : state) {
        platform::sleep_unless_stopped(run.get_token(), 100);
        double cpu = ThreadCpuSeconds();
        read();
        state.SetIterationTime(ThreadCpuSeconds() - cpu);
    }
}
BENCHMARK_CAPTURE(BM_ColdRead, nothing, [] {})
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColdRead, machine_report,
                  [] { benchmark::DoNotOptimize(platform::machine_fan()); })
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColdRead, one_request, [] { benchmark::DoNotOptimize(GetProcessorFreq(0)); })
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColdRead, two_requests,
                  [] {
                      benchmark::DoNotOptimize(GetProcessorFreq(0));
                      benchmark::DoNotOptimize(GetProcessorFreq(1));
                  })
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColdRead, thermal_zones, [] { benchmark::DoNotOptimize(ReadThermalZones()); })
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

// What a poll is compared with: a thread that sleeps the same period as the poll thread sleeps
// and does nothing. Its CPU time per wake (the kernel's timer and scheduling, counted to the
// thread) is in every poll of the real program's poll thread too, which the figures above leave
// out.
void BM_IdleWake(benchmark::State& state) {
    std::stop_source run;
    for (auto _ : state) {
        double cpu = ThreadCpuSeconds();
        platform::sleep_unless_stopped(run.get_token(), static_cast<std::uint32_t>(state.range(0)));
        state.SetIterationTime(ThreadCpuSeconds() - cpu);
    }
    state.counters["poll_period_ms"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_IdleWake)->Arg(100)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
