// The real workload programs, started as the monitoring program starts them, on a fresh machine:
// their exit codes, the trace line, the processor they pin themselves to (recorded in the machine,
// the host threads left free), and a quiet console.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cpu.h"
#include "platform/debug_output.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "support/temp_machine.h"
#include "workload_child.h"

namespace {

using kelvo_test::TempMachine;
using kelvo_test::WorkloadChild;

constexpr std::uint32_t kBound = 10000;  // a bound for waiting only, in ms

struct Program {
    const char* name;
    const char* path;
};
const Program kObrin{"Obrin", OBRIN_BURNIX_PATH};
const Program kDunmar{"Dunmar", DUNMAR_BURNIX_PATH};
void PrintTo(const Program& p, std::ostream* os) {
    *os << p.path;
}

// What a command line leads to: an exit code, or a program that keeps running with its trace
// line and pinned to a processor.
struct Outcome {
    std::optional<int> exit_code;
    std::string line;
    std::uint64_t mask = 0;
};

Outcome Exits(int code) {
    return {code, {}, 0};
}
Outcome Runs(long on, long off, int processor) {
    return {std::nullopt,
            "On loops: " + std::to_string(on) + ", Off loops: " + std::to_string(off) + "\n",
            1ull << processor};
}

// The next line the process `pid` writes to the debugger output within `timeout_ms`.
std::optional<std::string> LineOf(platform::debug::Listener& listener, pid_t pid,
                                  std::uint32_t timeout_ms) {
    while (auto line = listener.next(timeout_ms))
        if (line->pid == static_cast<std::uint32_t>(pid)) return line->text;
    return std::nullopt;
}

int HostCpuCount(pid_t pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(pid, sizeof set, &set) != 0) return -1;
    return CPU_COUNT(&set);
}

// Starts `program` with `args` and checks everything `expected` says about it.
void ExpectOutcome(const Program& program, const std::vector<std::string>& args,
                   const Outcome& expected) {
    TempMachine machine;
    auto listener = platform::debug::Listener::start();
    ASSERT_TRUE(listener);
    WorkloadChild child(program.path, args, machine.dir());
    ASSERT_TRUE(child.started());

    if (expected.exit_code) {
        EXPECT_EQ(child.wait(kBound), expected.exit_code);
        EXPECT_EQ(LineOf(*listener, child.pid(), 100), std::nullopt) << "no output";
    } else {
        auto line = LineOf(*listener, child.pid(), kBound);
        ASSERT_TRUE(line) << "no trace line";
        EXPECT_EQ(*line, expected.line);
        EXPECT_EQ(platform::cpu::process_affinity_of(static_cast<std::uint32_t>(child.pid())),
                  expected.mask);
        EXPECT_EQ(HostCpuCount(child.pid()), HostCpuCount(0)) << "the host threads stay free";
        // Many cycles run in this time: the line is written once, and the program keeps going.
        EXPECT_EQ(LineOf(*listener, child.pid(), 300), std::nullopt) << "a second line";
        EXPECT_EQ(child.wait(0), std::nullopt) << "ended by itself";
    }
    EXPECT_EQ(child.console(), "") << "the console stays empty";
}

struct EdgeCase {
    const char* name;
    std::vector<std::string> args;
    Outcome outcome;
};

void PrintTo(const EdgeCase& e, std::ostream* os) {
    *os << e.name;
}

const EdgeCase kEdgeCases[] = {
    {"FullLoadOnProcessor0", {"100", "0"}, Runs(100000, 0, 0)},
    {"Level50OnProcessor1", {"50", "1"}, Runs(26100, 886, 1)},
    {"Level74OnProcessor0", {"74", "0"}, Runs(59900, 481, 0)},
    {"LevelNotInTheTable", {"51", "0"}, Exits(0)},
    {"ProcessorIndex2", {"50", "2"}, Exits(0)},
    {"NegativeProcessorIndex", {"50", "-1"}, Exits(0)},
    {"ProcessorIndexOutOfRangeAndLevelMissing", {"51", "2"}, Exits(0)},
    {"NoArguments", {}, Exits(-1)},
    {"OneArgument", {"50"}, Exits(-1)},
    {"ThreeArguments", {"50", "0", "1"}, Exits(-1)},
    {"NonNumericLevelIsLevel0", {"abc", "0"}, Exits(0)},
    {"Level0", {"0", "0"}, Exits(0)},
    {"NonNumericIndexIsProcessor0", {"50", "x"}, Runs(26100, 886, 0)},
    {"EmptyIndexIsProcessor0", {"95", ""}, Runs(89500, 125, 0)},
    // "%d": leading white space and a sign, the rest of the argument ignored.
    {"SignSpaceAndTrailingText", {" +75abc", "\t1.9"}, Runs(61300, 464, 1)},
    {"HexadecimalIndexReadsAsDecimal0", {"80", "0x1"}, Runs(68400, 379, 0)},
    // A number too large for an int is out of range, never wrapped into one that is in it.
    {"IndexBeyondAnInt", {"100", "4294967296"}, Exits(0)},
    {"IndexBelowAnInt", {"100", "-4294967295"}, Exits(0)},
    {"IndexFarBeyondAnInt", {"100", "18446744073709551616"}, Exits(0)},
    {"LevelBeyondAnInt", {"4294967346", "0"}, Exits(0)},
    {"ManyLeadingZerosStillFit",
     {"0000000000000000000050", "00000000000000000001"},
     Runs(26100, 886, 1)},
};

class WorkloadEdgeCases : public ::testing::TestWithParam<std::tuple<Program, EdgeCase>> {};

TEST_P(WorkloadEdgeCases, CommandLineGivesItsOutcome) {
    const auto& [program, edge] = GetParam();
    ExpectOutcome(program, edge.args, edge.outcome);
}

INSTANTIATE_TEST_SUITE_P(WorkloadProgram, WorkloadEdgeCases,
                         ::testing::Combine(::testing::Values(kObrin, kDunmar),
                                            ::testing::ValuesIn(kEdgeCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The loop counts of every level, as the trace line reports them; the processor alternates.
struct LevelCounts {
    int level;
    long on, off;
};

void PrintTo(const LevelCounts& r, std::ostream* os) {
    *os << "level " << r.level;
}

const LevelCounts kObrinLevels[] = {
    {50, 26100, 886}, {55, 33100, 802}, {60, 40200, 717}, {65, 47200, 633},
    {70, 54300, 548}, {74, 59900, 481}, {75, 61300, 464}, {80, 68400, 379},
    {85, 75400, 295}, {90, 82500, 209}, {95, 89500, 125}, {100, 100000, 0},
};

// The Dunmar class's nine-row table: 60 to 100 in steps of 5.
const LevelCounts kDunmarLevels[] = {
    {60, 40200, 717}, {65, 47200, 633}, {70, 54300, 548}, {75, 61300, 464}, {80, 68400, 379},
    {85, 75400, 295}, {90, 82500, 209}, {95, 89500, 125}, {100, 100000, 0},
};

class WorkloadLevels : public ::testing::TestWithParam<std::tuple<Program, LevelCounts>> {};

TEST_P(WorkloadLevels, TraceLineShowsTheLevelsLoopCounts) {
    const auto& [program, row] = GetParam();
    int processor = row.level % 2;
    ExpectOutcome(program, {std::to_string(row.level), std::to_string(processor)},
                  Runs(row.on, row.off, processor));
}

std::string LevelName(const ::testing::TestParamInfo<std::tuple<Program, LevelCounts>>& info) {
    return std::string(std::get<0>(info.param).name) + "_Level" +
           std::to_string(std::get<1>(info.param).level);
}

INSTANTIATE_TEST_SUITE_P(WorkloadProgramObrin, WorkloadLevels,
                         ::testing::Combine(::testing::Values(kObrin),
                                            ::testing::ValuesIn(kObrinLevels)),
                         LevelName);
INSTANTIATE_TEST_SUITE_P(WorkloadProgramDunmar, WorkloadLevels,
                         ::testing::Combine(::testing::Values(kDunmar),
                                            ::testing::ValuesIn(kDunmarLevels)),
                         LevelName);

// One instance per processor, as the monitoring program runs them: each pinned to its own.
TEST(WorkloadProgram, TwoInstancesRunSideBySideEachOnItsProcessor) {
    TempMachine machine;
    auto listener = platform::debug::Listener::start();
    ASSERT_TRUE(listener);
    WorkloadChild first(kObrin.path, {"100", "0"}, machine.dir());
    WorkloadChild second(kDunmar.path, {"60", "1"}, machine.dir());
    ASSERT_TRUE(first.started() && second.started());
    std::optional<std::string> first_line, second_line;
    while (!(first_line && second_line)) {
        auto line = listener->next(kBound);
        ASSERT_TRUE(line) << "a trace line is missing";
        if (line->pid == static_cast<std::uint32_t>(first.pid())) first_line = line->text;
        if (line->pid == static_cast<std::uint32_t>(second.pid())) second_line = line->text;
    }
    EXPECT_EQ(first_line, "On loops: 100000, Off loops: 0\n");
    EXPECT_EQ(second_line, "On loops: 40200, Off loops: 717\n");
    EXPECT_EQ(platform::cpu::process_affinity_of(static_cast<std::uint32_t>(first.pid())), 1u);
    EXPECT_EQ(platform::cpu::process_affinity_of(static_cast<std::uint32_t>(second.pid())), 2u);
    EXPECT_EQ(first.wait(0), std::nullopt);
    EXPECT_EQ(second.wait(0), std::nullopt);
}

// Pinning to a processor the machine does not have fails; the load runs all the same, unpinned.
TEST(WorkloadProgram, OnAMachineWithoutTheProcessorTheLoadRunsUnpinned) {
    TempMachine machine(/*booted=*/false);
    auto profile = platform::sim::load_profile("single-core");
    ASSERT_TRUE(profile.profile) << profile.error;
    ASSERT_TRUE(platform::sim::boot(machine.dir(), *profile.profile).ok);
    auto listener = platform::debug::Listener::start();
    ASSERT_TRUE(listener);
    WorkloadChild child(kObrin.path, {"50", "1"}, machine.dir());
    ASSERT_TRUE(child.started());
    EXPECT_EQ(LineOf(*listener, child.pid(), kBound), "On loops: 26100, Off loops: 886\n");
    EXPECT_EQ(platform::cpu::process_affinity_of(static_cast<std::uint32_t>(child.pid())),
              std::nullopt);
    EXPECT_EQ(HostCpuCount(child.pid()), HostCpuCount(0)) << "left where the host put it";
    EXPECT_EQ(child.wait(200), std::nullopt);
}

}  // namespace
