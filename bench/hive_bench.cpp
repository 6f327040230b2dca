// Reading a hive whose one key holds many values (a key a program fills in a loop): the time of
// parse_hive on the text the hive writer gives for 5,000, 40,000 and 200,000 values.
#include <benchmark/benchmark.h>

#include <string>

#include "sim/registry/hive.h"

namespace {

namespace reg = platform::registry;

std::string hive_text(std::int64_t values) {
    platform::sim::Hive hive{"HKEY_CURRENT_USER", {}};
    auto* key = hive.root.create("Software\\Orvan\\Kelvo\\Many");
    for (std::int64_t i = 0; i < values; ++i) {
        auto n = static_cast<std::uint32_t>(i);
        key->set("Value" + std::to_string(i),
                 {reg::kDword,
                  {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                   static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}});
    }
    return platform::sim::serialize_hive(hive);
}

void BM_ParseValuesOfOneKey(benchmark::State& state) {
    const std::string text = hive_text(state.range(0));
    for (auto _ : state) {
        auto parsed = platform::sim::parse_hive(text, "HKEY_CURRENT_USER");
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["values/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseValuesOfOneKey)
    ->Arg(5'000)
    ->Arg(40'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
