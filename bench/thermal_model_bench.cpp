// What one read of the thermal model costs: run_model over the model time since the last read,
// on the default notebook under a dual-core load, for reads from a poll's tenth of a second to a
// machine left alone for months (the model's work stays bounded however long).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/sim/profile.h"
#include "sim/machine/power_on.h"
#include "sim/state/hardware_state.h"
#include "sim/thermal/thermal_network.h"

namespace {

namespace sim = platform::sim;

std::unique_ptr<sim::HardwareState> LoadedNotebook() {
    auto loaded = sim::load_profile("default");
    auto hw = std::make_unique<sim::HardwareState>();
    if (loaded.profile) sim::fill_state(*hw, *loaded.profile);
    hw->processors[0].load = hw->processors[1].load = 0.74;
    return hw;
}

// The argument: the model time a read covers, in tenths of a second.
void RunModel(benchmark::State& state) {
    auto hw = LoadedNotebook();
    const double seconds = static_cast<double>(state.range(0)) / 10.0;
    int steps = 0;
    for (auto _ : state) {
        steps = sim::run_model(*hw, seconds);
        benchmark::DoNotOptimize(hw->processors[0].temperature_c);
    }
    state.counters["steps"] = steps;
    state.counters["model_s"] = seconds;
}
BENCHMARK(RunModel)->Arg(1)->Arg(10)->Arg(600)->Arg(36000)->Arg(100'000'000);

}  // namespace

BENCHMARK_MAIN();
