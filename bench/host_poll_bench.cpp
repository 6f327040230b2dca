// One full read of every host reading (temperatures, frequencies, idle states, throttle counts,
// fans, zones, power source) on the fixture notebook and on a fixture of 32 processors, to set
// beside the simulated machine's poll (monitor_poll_bench). The files stay open: a read is one
// pread per value. HostSurvey is what finding the host's files costs once, at start.
#include <benchmark/benchmark.h>

#include <memory>

#include "host/host_readings.h"
#include "host/host_survey.h"
#include "support/host_tree.h"

namespace {

using namespace platform::host;

struct Fixture {
    explicit Fixture(std::uint32_t cpus) {
        kelvo_test::notebook_of(tree, cpus);
        files = std::make_unique<HostFiles>(tree.root());
        msrs = std::make_unique<MsrDevice>(*files);
        survey = survey_host(*files, *msrs);
    }
    kelvo_test::HostTree tree;
    std::unique_ptr<HostFiles> files;
    std::unique_ptr<MsrDevice> msrs;
    HostSurvey survey;
    HostWatches watches{};
};

void BM_HostPoll(benchmark::State& state) {
    Fixture f(static_cast<std::uint32_t>(state.range(0)));
    std::int64_t now_ms = 0;
    for (auto _ : state) {
        auto readings = read_host(*f.files, *f.msrs, f.survey, f.watches, now_ms += 100);
        benchmark::DoNotOptimize(readings);
    }
    state.counters["cpus"] = static_cast<double>(f.survey.cpus.size());
    state.counters["open_files"] = static_cast<double>(f.files->open_count());
}
BENCHMARK(BM_HostPoll)->Arg(2)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_HostSurvey(benchmark::State& state) {
    kelvo_test::HostTree tree;
    kelvo_test::notebook_of(tree, static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        HostFiles files(tree.root());
        MsrDevice msrs(files);
        auto survey = survey_host(files, msrs);
        benchmark::DoNotOptimize(survey);
    }
}
BENCHMARK(BM_HostSurvey)->Arg(2)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
