// The results pane at scale: appending lines, and writing a pane of a million lines out, beside
// plain buffered fwrite of the same bytes to the same folder (the figure to be within twice of).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/main_dlg.h"
#include "app/results_file.h"
#include "app/shared_state.h"
#include "platform/files.h"
#include "platform/sim/machine.h"
#include "shared/app_state.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "temp_dir.h"

namespace {

const char* kLine = "12:34:56: Processor 0 : DIGITAL TMP[ 57°C ] FREQ[ 1995 MHz ] C-STATE[ C3 ]";

struct Bench {
    Bench() {
        dir = kelvo_bench::make_temp_dir();
        platform::sim::select_machine(dir);
        ResetSharedState();
        SetDefaultSettings(&g_Settings);
        g_Settings.OutputFlags |= AppendResults;
    }
    ~Bench() {
        ResetSharedState();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

void BM_AppendResult(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        // Each iteration starts with an empty pane: the dialog is made anew with the clock
        // stopped.
        state.PauseTiming();
        CMainDlg dialog;
        g_MainDlg = &dialog;
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i) AppendResult(1, kLine);
        state.PauseTiming();
        // The dialog dies at the end of this iteration, so the global pointer must not keep its
        // address.
        g_MainDlg = nullptr;
        state.ResumeTiming();
    }
    // Lines over all iterations, which kIsRate divides by the measured time.
    state.counters["appends/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendResult)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_OutputResults(benchmark::State& state) {
    Bench bench;
    CMainDlg dialog;
    g_MainDlg = &dialog;
    for (int64_t i = 0; i < state.range(0); ++i) AppendResult(1, kLine);
    std::string path = (bench.dir / "Results.txt").string();
    std::strcpy(g_Settings.OutputFile, path.c_str());
    g_Settings.OutputFlags &= ~AppendResults;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        OutputResults(&g_Settings);
        state.PauseTiming();
        bytes += std::filesystem::file_size(path);
        dialog.ResultsList()->reset();  // keep the pane at its size: drop the "Writing to" line
        for (int64_t i = 0; i < state.range(0); ++i) dialog.ResultsList()->add(kLine);
        state.ResumeTiming();
    }
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    g_MainDlg = nullptr;
}
BENCHMARK(BM_OutputResults)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_FwriteSameBytes(benchmark::State& state) {
    Bench bench;
    std::string path = (bench.dir / "Plain.txt").string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            state.SkipWithError("cannot open the file");
            break;
        }
        for (int64_t i = 0; i < state.range(0); ++i) {
            std::fwrite(kLine, 1, std::strlen(kLine), f);
            std::fwrite("\r\n", 1, 2, f);
        }
        std::fclose(f);
        state.PauseTiming();
        bytes += std::filesystem::file_size(path);
        state.ResumeTiming();
    }
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FwriteSameBytes)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
