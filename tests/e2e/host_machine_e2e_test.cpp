// Machines whose hardware is a host's: booted with --host on fixture trees of the kernel's files
// (a notebook, a desktop, cpufreq without zones, registers that read and write, a virtual
// machine), their status lines, a stepped test that throttles where the fixture's throttle count
// moves, the clock-modulation register put back, and one run on the real host of the test run.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "e2e_fixture.h"
#include "support/host_tree.h"
#include "support/json_lines.h"

namespace {

using namespace kelvo_e2e;
using kelvo_test::HostTree;
using kelvo_test::shell_quote;

bool Has(const std::string& text, const std::string& wanted) {
    return text.find(wanted) != std::string::npos;
}

class HostMachineE2e : public KelvoE2e {
protected:
    // Boots the test's machine with --host from a profile whose [host] root is `root`.
    RunResult BootHost(const std::filesystem::path& root) {
        auto profile =
            machine_.dir().parent_path() / (machine_.dir().filename().string() + "-host.toml");
        std::ofstream(profile) << "[host]\nroot = \"" << root.string() << "\"\n";
        RunResult r = Sim({"boot", "--host", "--profile", profile.string()});
        std::filesystem::remove(profile);
        return r;
    }
};

// Each fixture boots with what it has; boot says once what the host lacks and status says it
// again beside the host processor behind each simulated one, its TjMax and frequency source.
TEST_F(HostMachineE2e, EachFixtureBootsAndStatusNamesWhatIsReadAndWhatIsLacking) {
    struct Case {
        const char* name;
        void (*build)(HostTree&);
        std::vector<std::string> lines;  // each in boot's output and in status
        std::vector<std::string> status_lines;
    } cases[] = {
        {"notebook",
         kelvo_test::notebook,
         {"cpu 1 host: cpu 1 (core 1, package 0), temperature coretemp Core 1, host TjMax 105.0 "
          "C, frequency cpufreq scaling_cur_freq\n",
          "host throttle reason: cpus 0-1 from the thermal_throttle counts; thermal zone 0's "
          "passive trip with cooling device 0 (Processor), 1 (Processor); cpufreq "
          "scaling_max_freq\n",
          "host fan: thinkpad fan1, 2900 RPM\n", "host acpi tables: the host's FACP and DSDT\n",
          "host clock modulation: none (the MSR device does not open: No such file or "
          "directory): reads show none, engaging fails\n",
          "chipset modulation: simulated, does not act on the host\n",
          "os power policy: simulated, does not act on the host\n"},
         {"processors: 2\n", " - Orvan Mobile 2000 @ 2.00GHz\n",
          "cpu 0 now: 51.0 C, readout 49 below TjMax 100, 1600 MHz, duty 0x0, thermal monitor "
          "idle, C0",
          "acpi: FADT rev 1 (276 bytes)",
          "zone 0: \\_TZ.TZ00 passive 90.0 C critical 105.0 C, now 48.0 C\n",
          "power source: AC\n"}},
        {"desktop",
         kelvo_test::desktop,
         {"cpu 3 host: cpu 3 (core 3, package 0), temperature k10temp Tctl, host TjMax 95.0 C",
          "host throttle reason: cpus 0-3 from cpufreq scaling_max_freq\n", "host fans: none\n",
          "host lacks: thermal zones: none in /sys/class/thermal\n",
          "host acpi tables: the profile's (/sys/firmware/acpi/tables/FACP cannot be read"},
         {"processors: 4\n", "cpu 2 now: 61.5 C, readout 38 below TjMax 100, 3400 MHz",
          "thermal zones: 0\n"}},
        {"cpufreq without zones",
         kelvo_test::cpufreq_without_zones,
         {"temperature no sensor, host TjMax none, frequency cpufreq scaling_cur_freq\n",
          "host lacks: cpus 0-1 temperature: no sensor: no hwmon chip names this core and no "
          "package thermal zone\n"},
         {"cpu 1 now: no sensor, readout 0 below TjMax 100, 800 MHz"}},
        {"registers",
         kelvo_test::msr_machine,
         {"host TjMax 85.0 C, frequency the APERF/MPERF performance counters\n",
          "host clock modulation: through MSR 0x19A, put back when the run ends\n",
          "host throttle reason: cpus 0-1 from the thermal status register\n"},
         {"cpu 0 now: 60.0 C, readout 25 below TjMax 85", "power source: battery\n"}},
        {"virtual machine",
         kelvo_test::virtual_machine,
         {"frequency /proc/cpuinfo cpu MHz\n",
          "host lacks: cpus 0-1 Thermal Monitor: no throttle counts and no readable "
          "model-specific registers; shown as not active\n",
          "host lacks: power source: no mains or battery in /sys/class/power_supply\n",
          "host lacks: cpus 0-1 throttle reason: cannot be told: no throttle counts, no readable "
          "model-specific registers, no passive trip with a processor cooling device and no "
          "cpufreq scaling_max_freq; reported as unknown\n"},
         {"processors: 2\n", " - Orvan Virtual\n", "cpu 0 now: no sensor, readout 0"}},
        {"forty processors online",
         [](HostTree& t) {
             t.online("0-39");
             for (std::uint32_t c = 0; c < 40; ++c) t.cpu(c, c % 20, c / 20);
         },
         {"host processors: 40 online, the first 32 shown\n",
          "cpu 31 host: cpu 31 (core 11, package 1)"},
         {"processors: 32\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostTree tree;
        c.build(tree);
        RunResult boot = BootHost(tree.root());
        ASSERT_EQ(boot.exit_code, 0) << boot.err;
        EXPECT_TRUE(Has(boot.out, ", its hardware the host's\n")) << boot.out;
        RunResult status = Sim({"status"});
        ASSERT_EQ(status.exit_code, 0) << status.err;
        EXPECT_TRUE(Has(status.out, "host: readings from the running kernel under " +
                                        tree.root().string() + "\n"))
            << status.out;
        for (const auto& line : c.lines) {
            EXPECT_TRUE(Has(boot.out, line)) << line << "\n" << boot.out;
            EXPECT_TRUE(Has(status.out, line)) << line << "\n" << status.out;
        }
        for (const auto& line : c.status_lines)
            EXPECT_TRUE(Has(status.out, line)) << line << "\n" << status.out;
        RunResult json = Sim({"status", "--json"});
        EXPECT_TRUE(Has(json.out, ",\"host\":[\"host: readings from the running kernel under "))
            << json.out;
        // The thermal model runs on none of them.
        EXPECT_FALSE(Has(status.out, "model time:")) << status.out;
        // A lack is said once.
        auto lacks = status.out.find("host lacks: ");
        if (lacks != std::string::npos) {
            auto line = status.out.substr(lacks, status.out.find('\n', lacks) - lacks);
            EXPECT_EQ(status.out.find(line, lacks + 1), std::string::npos) << line;
        }
    }
}

}  // namespace

namespace {

// Reads the whole file (what a program wrote so far).
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostThrottlingE2e : public HostMachineE2e {
protected:
    // A stepped test on processor 0 of the notebook fixture whose driver, once the first level
    // runs, has the kernel count throttling on core 0: its exit status and its output.
    std::pair<std::optional<int>, std::string> RunThrottlingTest(
        const std::vector<std::string>& extra = {}) {
        kelvo_test::notebook(tree_);
        EXPECT_EQ(BootHost(tree_.root()).exit_code, 0);
        auto out = machine_.dir().parent_path() / (machine_.dir().filename().string() + "-cli.out");
        std::vector<std::string> args{"test", "--levels", "TDP%,50%", "--cores", "0"};
        for (const char* more : {"--duration", "30", "--poll", "100", "--poll-for-changes"})
            args.push_back(more);
        args.insert(args.end(), extra.begin(), extra.end());
        auto cli = StartCli(args, out);
        std::optional<int> status;
        while (!(status = cli->wait(100)))
            if (Has(FileText(out), "Workload power level: TDP%")) tree_.throttle(0);
        std::string text = FileText(out);
        std::filesystem::remove(out);
        return {status, text};
    }
    HostTree tree_;
};

TEST_F(HostThrottlingE2e, ALevelWhoseThrottleCountMovesEndsTheTestWithStatusThree) {
    auto [status, text] = RunThrottlingTest();
    EXPECT_EQ(status, 3) << text;
    EXPECT_TRUE(Has(text, "Initial Digital Temp[Processor 0]: 51\u00b0C\n")) << text;
    EXPECT_TRUE(Has(text, "  Thermal Monitor detected\n")) << text;
    EXPECT_LT(text.find("  Thermal Monitor detected"), text.find("  ** Test Ends **")) << text;
    EXPECT_TRUE(Has(text, "Workload level: TDP%\n")) << text;
    EXPECT_FALSE(Has(text, "Workload power level: 50%")) << "it stopped at the first level";
    EXPECT_TRUE(Has(text, "  ** Test Stopped (Processor 0) **\n")) << text;
    // The host's count names the mechanism, at the die's temperature as it moved.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("\nverdict: TDP% \\[Processor 0\\] throttled after [0-9.]+ s \\(model "
                         "[0-9.]+ s\\): highest 51\u00b0C, lowest [0-9]+ MHz, Thermal Monitor\n")))
        << text;
    ExpectNothingLeftRunning();
}

TEST_F(HostThrottlingE2e, TheJsonLinesNameTheThermalMonitorWithItsTemperatureAndTime) {
    auto [status, text] = RunThrottlingTest({"--json"});
    EXPECT_EQ(status, 3) << text;
    const kelvo_test::JsonLineSchema schema(KELVO_CLI_SCHEMA);
    std::vector<nlohmann::json> found, verdicts;
    for (const auto& line : kelvo_test::JsonLines(text)) {
        EXPECT_EQ(schema.Problems(line.dump()), "");
        if (line.value("event", "") == "throttle_found") found.push_back(line);
        if (line.value("event", "") == "verdict") verdicts.push_back(line);
    }
    ASSERT_EQ(found.size(), 1u) << text;
    EXPECT_EQ(found[0]["reason"], "Thermal Monitor") << found[0];
    EXPECT_EQ(found[0]["temp_c"], 51.0) << found[0];
    ASSERT_TRUE(found[0]["model_s"].is_number()) << found[0];
    EXPECT_GE(found[0]["model_s"].get<double>(), 0.0);
    ASSERT_EQ(verdicts.size(), 1u) << text;
    EXPECT_EQ(verdicts[0]["verdict"], "throttled");
    EXPECT_EQ(verdicts[0]["reason"], "Thermal Monitor");
    ExpectNothingLeftRunning();
}

// Clock modulation engaged from the window on the fixture whose registers read and write: the
// register found (a stale duty, not modulating) is put back where the run left another, when
// kelvo exits, after kelvo was killed (by the next program, or by `off`).
class HostModulationE2e : public HostMachineE2e {
protected:
    static constexpr std::uint64_t kFound = 0x2;  // duty 1, modulation off
    void SetUp() override {
        kelvo_test::msr_machine(tree_);
        tree_.msr(0, 0x19A, kFound);
        ASSERT_EQ(BootHost(tree_.root()).exit_code, 0);
        ASSERT_TRUE(SetDword("PollPeriod", "50"));
        ASSERT_TRUE(SetDword("Flags", "0x07080033"));  // monitor mode, processor modulation
    }
    // Starts kelvo and engages 50% on processor 0; the register then modulates.
    std::unique_ptr<Program> StartEngaged() {
        auto kelvo = StartKelvo();
        EXPECT_TRUE(WaitFor("** Monitor Started **"));
        EXPECT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE_LEVEL), "50%"}).exit_code,
                  0);
        EXPECT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE)}).exit_code, 0);
        EXPECT_TRUE(WaitFor("Duty cycle value change for processor 0:"));
        EXPECT_TRUE(tree_.msr_value(0, 0x19A) & 0x10) << std::hex << tree_.msr_value(0, 0x19A);
        return kelvo;
    }
    void Kill(Program& kelvo) {
        kelvo.signal(SIGKILL);
        kelvo.wait(10000);
        EXPECT_TRUE(tree_.msr_value(0, 0x19A) & 0x10) << "nothing ran since";
    }
    HostTree tree_;
};

TEST_F(HostModulationE2e, StopAndExitPutTheRegisterBack) {
    auto kelvo = StartEngaged();
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE)}).exit_code, 0);
    EXPECT_TRUE(WaitFor("Disengaging all On Demand Clock Modulation"));
    EXPECT_EQ(tree_.msr_value(0, 0x19A) & 0x10, 0u) << "Stop releases it";
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    EXPECT_EQ(tree_.msr_value(0, 0x19A), kFound);
    EXPECT_EQ(tree_.msr_value(1, 0x19A), 0u) << "never written";
}

TEST_F(HostModulationE2e, TheNextProgramPutsBackWhatAKilledHolderLeft) {
    auto kelvo = StartEngaged();
    Kill(*kelvo);
    ASSERT_EQ(Sim({"status"}).exit_code, 0);
    EXPECT_EQ(tree_.msr_value(0, 0x19A), kFound);
}

TEST_F(HostModulationE2e, OffPutsBackWhatAKilledHolderLeft) {
    auto kelvo = StartEngaged();
    Kill(*kelvo);
    ASSERT_EQ(Sim({"off"}).exit_code, 0);
    EXPECT_EQ(tree_.msr_value(0, 0x19A), kFound);
}

// Where the registers cannot be written, engaging fails as a failed driver request does.
TEST_F(HostMachineE2e, EngagingFailsWhereTheRegistersCannotBeWritten) {
    HostTree tree;
    kelvo_test::notebook(tree);
    ASSERT_EQ(BootHost(tree.root()).exit_code, 0);
    ASSERT_TRUE(SetDword("Flags", "0x07080033"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE_LEVEL), "50%"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE)}).exit_code, 0);
    // The window's thread has handled the click by the time it answers the next question.
    EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_THROTTLE_LEVEL), "50%");
    std::string status = Sim({"status"}).out;
    EXPECT_TRUE(Has(status, "C, readout 49 below TjMax 100, 1600 MHz, duty 0x0,")) << status;
    for (const auto& line : PaneLines()) EXPECT_FALSE(Has(line, "Duty cycle value change")) << line;
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    EXPECT_FALSE(std::filesystem::exists(tree.root() / "dev")) << "nothing written";
}

// The one run on the real host of the test run, whatever its sensors: boot, info and a
// one-level test on one processor of at most 5 s, without the poll option (no modulation).
TEST_F(HostMachineE2e, TheRealHostBootsAndRunsInfoAndAOneLevelTest) {
    RunResult boot = Sim({"boot", "--host"});
    ASSERT_EQ(boot.exit_code, 0) << boot.err;
    EXPECT_TRUE(std::regex_search(boot.out, std::regex("\ncpu 0 host: cpu [0-9]+ \\(core [0-9]+, "
                                                       "package [0-9]+\\), temperature .+, host "
                                                       "TjMax .+, frequency .+\n")))
        << boot.out;
    RunResult info = Cli({"info"});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    for (const char* line : {"\nProcessor: .+ \\([0-9A-FX]+h\\)\n", "\nDriver Version: v2\\.5\n",
                             "\nPower Source: (AC|Battery)\n",
                             "\nOn Demand Clock Modulation \\[Processor 0\\] : Chipset: 0-0  "})
        EXPECT_TRUE(std::regex_search(info.out, std::regex(line))) << line << "\n" << info.out;
    RunResult test = Cli({"test", "--levels", "50%", "--cores", "0", "--duration", "5"});
    EXPECT_TRUE(test.exit_code == 0 || test.exit_code == 3) << test.exit_code << test.err;
    EXPECT_TRUE(std::regex_search(test.out, std::regex("[0-9:]+:  \\*\\* Test Starts \\*\\*\n")))
        << test.out;
    EXPECT_TRUE(
        std::regex_search(test.out, std::regex("Initial Digital Temp\\[Processor 0\\]: .*\n")))
        << test.out;
    EXPECT_TRUE(std::regex_search(
        test.out, std::regex("[0-9:]+:  \\*\\* Test Stopped \\(Processor 0\\) \\*\\*\n")))
        << test.out;
    ExpectNothingLeftRunning();
}

}  // namespace

namespace {

// The host processors the process may run on, as the kernel lists them ("2", "0-14").
std::string AllowedCpus(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("Cpus_allowed_list:"))
            return line.substr(line.find_first_not_of(" \t", 18));
    return "";
}

// A workload runs its real loop on the host processor behind the one it was given: here host
// processors 2 and 3 stand behind simulated 0 and 1.
TEST_F(HostMachineE2e, AWorkloadRunsPinnedToTheHostProcessorBehindItsOwn) {
    if (AllowedCpus(static_cast<std::uint32_t>(::getpid())).find('-') == std::string::npos ||
        std::thread::hardware_concurrency() < 4)
        GTEST_SKIP() << "this host lets the test run on fewer than 4 processors";
    HostTree tree;
    tree.online("2-3");
    tree.cpu(2, 0);
    tree.cpu(3, 1);
    tree.cpuinfo("Orvan Mobile 2000 @ 2.00GHz", {2000.0, 2000.0, 2000.0, 2000.0});
    ASSERT_EQ(BootHost(tree.root()).exit_code, 0);
    EXPECT_TRUE(Has(Sim({"status"}).out, "cpu 1 host: cpu 3 (core 1, package 0)"));
    Program workload(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()}, {"50", "1"});
    std::uint32_t pid = 0;
    ASSERT_TRUE(WaitUntil([&] { return (pid = WorkloadPid(Sim({"status"}).out, 1)) != 0; }));
    EXPECT_TRUE(WaitUntil([&] { return AllowedCpus(pid) == "3"; })) << AllowedCpus(pid);
    workload.signal(SIGTERM);
    workload.wait(10000);
}

}  // namespace
