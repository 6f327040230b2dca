// The power loops' speed: the time of one on-loop pass and one off-loop pass, and how many
// instructions the on loop retires per core cycle (per time-stamp tick where the machine does
// not expose its cycle counter). A change that slows or weakens the power loop shows here; on
// a machine that issues this mix at its limit the on loop reaches about five per tick.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "workload/power_loops.h"

namespace {

constexpr long kOnPasses = 100000;
constexpr long kOffPasses = 2000;
constexpr double kOnBodyInstructions = 97;

// Core cycles of this thread in user mode, where the machine exposes them.
class CycleCounter {
public:
    CycleCounter() {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_CPU_CYCLES;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~CycleCounter() {
        if (fd_ >= 0) close(fd_);
    }
    CycleCounter(const CycleCounter&) = delete;
    CycleCounter& operator=(const CycleCounter&) = delete;

    bool available() const { return fd_ >= 0; }
    std::uint64_t now() const {
        if (fd_ < 0) return __rdtsc();
        std::uint64_t cycles = 0;
        if (read(fd_, &cycles, sizeof cycles) != sizeof cycles) return 0;
        return cycles;
    }

private:
    int fd_ = -1;
};

// Keeps the measuring thread on the host CPU it runs on, so that no migration lands in a pass.
void StayOnThisCpu() {
    int here = sched_getcpu();
    if (here < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(here, &set);
    sched_setaffinity(0, sizeof set, &set);
}

void BM_OnLoopPass(benchmark::State& state) {
    StayOnThisCpu();
    CycleCounter counter;
    std::uint64_t elapsed = 0, fastest = ~0ull;
    for (auto _ : state) {
        std::uint64_t start = counter.now();
        burnix::RunOnLoop(kOnPasses);
        std::uint64_t took = counter.now() - start;
        elapsed += took;
        fastest = std::min(fastest, took);
    }
    burnix::RunOffLoop(1);  // its reset empties the x87 stack the on loop leaves one value on
    double passes = static_cast<double>(kOnPasses) * static_cast<double>(state.iterations());
    const char* unit = counter.available() ? "cycle" : "tick";
    state.counters["pass"] =
        benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters[std::string("insn_per_") + unit] =
        kOnBodyInstructions * passes / static_cast<double>(elapsed);
    // The fastest run of the iterations: the closest to what the loop reaches undisturbed.
    state.counters[std::string("best_insn_per_") + unit] =
        kOnBodyInstructions * static_cast<double>(kOnPasses) / static_cast<double>(fastest);
    state.counters[std::string(unit) + "s_per_pass"] = static_cast<double>(elapsed) / passes;
}
// Other work on the machine only ever slows a pass: beside mean and median, the fastest
// repetition's time (min) and the highest rate (max) show what the loop itself reaches.
double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

BENCHMARK(BM_OnLoopPass)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly();

void BM_OffLoopPass(benchmark::State& state) {
    StayOnThisCpu();
    for (auto _ : state) burnix::RunOffLoop(kOffPasses);
    double passes = static_cast<double>(kOffPasses) * static_cast<double>(state.iterations());
    state.counters["pass"] =
        benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OffLoopPass)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("min", Min)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
