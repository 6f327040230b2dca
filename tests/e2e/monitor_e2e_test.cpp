// Monitor mode of the real kelvo, driven from outside: the readouts and the pane following a
// workload, a workload started and stopped by hand, clock modulation engaged and released from
// the main window, and the results written to their file.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/codepage.h"

namespace {

using namespace kelvo_e2e;
using KelvoE2eMonitor = KelvoE2e;

// A readout's number; nullopt while it shows none ("--", ">100").
std::optional<int> Reading(const std::string& text) {
    // The empty check comes first because find_first_not_of also returns npos for an empty string,
    // which would then reach stoi and throw. A sign, a blank or a '>' makes the text no number, so
    // "57" gives 57 and ">100" gives nullopt.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(wanted) != std::string::npos; });
}

std::size_t CountLines(const std::vector<std::string>& lines, const std::string& wanted) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(wanted) != std::string::npos; }));
}

// The pane's "DIGITAL TMP[ N°C ]" values of `cpu`, in their order.
std::vector<int> LoggedDts(const std::vector<std::string>& lines, int cpu) {
    std::vector<int> out;
    // The " : " after the number keeps processor 1 from also matching processor 10.
    const std::string marker = " Processor " + std::to_string(cpu) + " : DIGITAL TMP[ ";
    for (const auto& l : lines)
        if (auto at = l.find(marker); at != std::string::npos) {
            // The rest of the line, such as "57°C ]"; stoi stops at the first character that is no
            // digit and gives 57.
            auto value = l.substr(at + marker.size());
            // A value with '>' in front is over the readable range and has no number; stoi would
            // throw on it. Such lines are left out, so neighbours in the result need not be
            // neighbours in the pane.
            if (!value.empty() && value[0] != '>') out.push_back(std::stoi(value));
        }
    return out;
}

// What `kelvo-sim status` says of processor `cpu` now: its line.
std::string CoreLine(const std::string& status, int cpu) {
    // " now:" closes the number, so cpu 1 is not found in a line of cpu 10.
    auto at = status.find("cpu " + std::to_string(cpu) + " now:");
    if (at == std::string::npos) return "";
    // On a last line without '\n', find returns npos; the count is then huge and substr cuts it
    // off at the end of the text.
    return status.substr(at, status.find('\n', at) - at);
}

// A notebook that runs hot, its model five times faster than the clock: a full load takes a
// core toward TjMax in a second or two, and still heats it well when the host gives the
// workload a fraction of a CPU (tests run side by side).
constexpr const char* kWarmProfile =
    "[thermal]\nambient_c = 35.0\nr_c_per_w = 6.0\nc_j_per_c = 1.0\nacceleration = 5.0\n"
    "sink_c_per_w = 0.0\ndynamic_w = 14.0\n";

TEST_F(KelvoE2eMonitor, TheReadoutsAndThePaneFollowAHotWorkload) {
    ASSERT_TRUE(BootProfile(kWarmProfile));
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_CPU0_FREQ) == "1000"; }))
        << Text(IDD_MAIN, IDC_CPU0_FREQ);  // idle: the lowest point
    EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_CSTATE), "C3");
    auto idle = Reading(Text(IDD_MAIN, IDC_CPU0_TEMP));
    ASSERT_TRUE(idle) << Text(IDD_MAIN, IDC_CPU0_TEMP);

    ASSERT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU0_LEVEL), "100%"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_WORKLOAD)}).exit_code, 0);
    ASSERT_TRUE(WaitFor("** Workload Started (Processor 0) **"));
    std::uint32_t pid = 0;
    ASSERT_TRUE(WaitUntil([&] { return (pid = WorkloadPid(Sim({"status"}).out, 0)) != 0; }));

    // The loaded core runs at the top point, leaves its idle state and heats.
    std::set<std::string> frequencies, cstates;
    int hottest = *idle;
    bool followed = WaitUntil([&] {
        frequencies.insert(Text(IDD_MAIN, IDC_CPU0_FREQ));
        cstates.insert(Text(IDD_MAIN, IDC_CPU0_CSTATE));
        if (auto t = Reading(Text(IDD_MAIN, IDC_CPU0_TEMP))) hottest = std::max(hottest, *t);
        return frequencies.count("2000") && cstates.count("C0/C1") && hottest >= *idle + 10;
    });
    EXPECT_TRUE(followed) << "2000 MHz seen: " << frequencies.count("2000")
                          << ", C0/C1 seen: " << cstates.count("C0/C1") << ", hottest " << hottest
                          << " from " << *idle;

    auto pane = PaneLines();
    EXPECT_TRUE(HasLine(pane, "Frequency [Processor 0]: 1000MHz -> 2000MHz"));
    EXPECT_TRUE(HasLine(pane, "Processor 0 : CState [C3] --> [C0/C1]"));
    auto logged = LoggedDts(pane, 0);
    ASSERT_GE(logged.size(), 3u) << "the pane logs each change of the sensor";
    EXPECT_GE(*std::max_element(logged.begin(), logged.end()), logged.front() + 5);
    for (std::size_t i = 1; i < logged.size(); ++i)
        EXPECT_NE(logged[i], logged[i - 1]) << "a line without a change";
    EXPECT_FALSE(HasLine(pane, "Frequency [Processor 1]")) << "processor 1 stayed idle";
    EXPECT_EQ(Text(IDD_MAIN, IDC_CPU1_FREQ), "1000");

    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_WORKLOAD)}).exit_code, 0);
    EXPECT_TRUE(WaitFor("** Workload Stopped (Processor 0) **"));
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({pid, static_cast<std::uint32_t>(kelvo->pid())});
}

TEST_F(KelvoE2eMonitor, AWorkloadByHandHeatsItsProcessorUntilItIsStopped) {
    ASSERT_TRUE(BootProfile(kWarmProfile));
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_TRUE(WaitUntil([&] { return Reading(Text(IDD_MAIN, IDC_CPU0_TEMP)).has_value(); }));
    int start = *Reading(Text(IDD_MAIN, IDC_CPU0_TEMP));

    EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_WORKLOAD), "Start");
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU0_LEVEL), "100%"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_WORKLOAD)}).exit_code, 0);
    ASSERT_TRUE(WaitFor("** Workload Started (Processor 0) **"));
    EXPECT_TRUE(WaitFor("Workload power level: 100%"));
    EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_WORKLOAD), "Stop");
    EXPECT_NE(Sim({"ui", "state", Id(IDD_MAIN), Id(IDC_CPU0_LEVEL)}).out.find("enabled: 0"),
              std::string::npos)
        << "the level is fixed while the workload runs";
    std::uint32_t pid = 0;
    ASSERT_TRUE(WaitUntil([&] { return (pid = WorkloadPid(Sim({"status"}).out, 0)) != 0; }));
    EXPECT_EQ(WorkloadPid(Sim({"status"}).out, 1), 0u);
    EXPECT_TRUE(WaitUntil([&] {
        return CoreLine(Sim({"status"}).out, 0).find(" load 0%") == std::string::npos;
    })) << CoreLine(Sim({"status"}).out, 0);

    int peak = start;
    ASSERT_TRUE(WaitUntil([&] {
        if (auto t = Reading(Text(IDD_MAIN, IDC_CPU0_TEMP))) peak = std::max(peak, *t);
        return peak >= start + 10;
    })) << "processor 0 stayed at "
        << peak << " from " << start;
    auto other = Reading(Text(IDD_MAIN, IDC_CPU1_TEMP));
    ASSERT_TRUE(other);
    EXPECT_LT(*other, start + 5) << "processor 1 has no workload";

    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_WORKLOAD)}).exit_code, 0);
    ASSERT_TRUE(WaitFor("** Workload Stopped (Processor 0) **"));
    EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_WORKLOAD), "Start");
    EXPECT_NE(Sim({"ui", "state", Id(IDD_MAIN), Id(IDC_CPU0_LEVEL)}).out.find("enabled: 1"),
              std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return RunningStartTime(pid) == 0; }, 5000))
        << "the workload still runs";
    EXPECT_EQ(Sim({"status"}).out.find(", workload "), std::string::npos);
    // It cools again, the monitor still running.
    EXPECT_TRUE(WaitUntil([&] {
        auto t = Reading(Text(IDD_MAIN, IDC_CPU0_TEMP));
        return t && *t <= peak - 5;
    })) << Text(IDD_MAIN, IDC_CPU0_TEMP);
    EXPECT_EQ(Text(IDD_MAIN, IDC_START_STOP), "&Stop Monitor");

    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({pid, static_cast<std::uint32_t>(kelvo->pid())});
}

TEST_F(KelvoE2eMonitor, ClockModulationIsEngagedAndReleasedFromTheMainWindow) {
    struct Case {
        const char* mechanism;
        const char*
            flags;  // the registry's Flags: monitor mode, with or without processor modulation
        bool both_processors;  // the chipset's processor block slows the package
        const char* engaged;   // in `kelvo-sim status`
    } cases[] = {
        {"processor", "0x07080033", false, "duty 0x18"},
        {"chipset", "0x07080031", true, "chipset now: P_CNT 0x18"},
    };
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mechanism);
        ASSERT_TRUE(SetDword("Flags", c.flags));
        auto kelvo = StartKelvo();
        ASSERT_TRUE(WaitFor("** Monitor Started **"));
        ASSERT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_CPU0_FREQ) == "1000"; }));
        EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_THROTTLE), "Start");

        ASSERT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE_LEVEL), "50%"}).exit_code,
                  0);
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE)}).exit_code, 0);
        EXPECT_TRUE(WaitFor("Duty cycle value change for processor 0: 0x0 -> 0x4"));
        EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_THROTTLE), "Stop");
        EXPECT_NE(
            Sim({"ui", "state", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE_LEVEL)}).out.find("enabled: 0"),
            std::string::npos);
        EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_CPU0_FREQ) == "500"; }))
            << Text(IDD_MAIN, IDC_CPU0_FREQ);
        auto status = Sim({"status"}).out;
        EXPECT_NE(status.find(c.engaged), std::string::npos) << status;
        EXPECT_EQ(HasLine(PaneLines(), "Duty cycle value change for processor 1: 0x0 -> 0x4"),
                  c.both_processors);
        EXPECT_EQ(CoreLine(status, 1).find("500 MHz") != std::string::npos, c.both_processors)
            << status;

        ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE)}).exit_code, 0);
        EXPECT_TRUE(WaitFor("Disengaging all On Demand Clock Modulation"));
        EXPECT_TRUE(WaitFor("Duty cycle value change for processor 0: 0x4 -> 0x0"));
        EXPECT_EQ(Text(IDD_MAIN, IDC_CPU0_THROTTLE), "Start");
        EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_CPU0_FREQ) == "1000"; }))
            << Text(IDD_MAIN, IDC_CPU0_FREQ);
        status = Sim({"status"}).out;
        EXPECT_NE(CoreLine(status, 0).find("duty 0x0"), std::string::npos) << status;
        EXPECT_NE(status.find("chipset now: P_CNT 0x0\n"), std::string::npos) << status;

        EXPECT_EQ(ExitKelvo(*kelvo), 0);
        ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
    }
}

// The results file's lines as the pane shows them (the file is in the system's code page).
std::vector<std::string> ResultLines(const std::filesystem::path& file) {
    auto lines = CrLfLines(file);
    // The pane's text is UTF-8, so the byte B0 of a degree sign has to become C2 B0 before the two
    // can be compared.
    for (auto& l : lines) l = platform::cp1252_to_utf8(l);
    return lines;
}

// `a` is taken by value, so the caller's list stays as it was.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(KelvoE2eMonitor, OutputResultsWritesThePaneToTheResultsFile) {
    const auto results = machine_.dir() / "results.txt";
    const std::string writing = "Writing to " + kelvo_test::OnHostDrive(results.string());
    ASSERT_TRUE(SetText("OutputFile", results.string()));
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    enum class Then { Appends, Overwrites, KeepsTheFile };
    struct Case {
        const char* name;
        const char* output_flags;  // 0x1: append the results
        const char* answer;        // to "Output file already exists", when it is asked
        Then then;
    } cases[] = {
        {"append", "0x13", nullptr, Then::Appends},
        {"overwrite", "0x12", "Yes", Then::Overwrites},
        {"keep", "0x12", "No", Then::KeepsTheFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(results);
        ASSERT_TRUE(SetDword("OutputFlags", c.output_flags));
        auto kelvo = StartKelvo();
        ASSERT_TRUE(WaitFor("\u00B0C ]"));  // a zone's reading: a line with a degree sign
        // A still pane: the monitor stopped, nothing comes between the pane read and the file.
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
        ASSERT_TRUE(WaitFor("** Monitor Stopped **"));
        // The button

        ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_OUTPUT_RESULTS)}).exit_code, 0);
        ASSERT_TRUE(WaitUntil([&] { return HasLine(ResultLines(results), writing); }));
        auto first = PaneLines();
        EXPECT_EQ(first.back(), writing);
        EXPECT_EQ(ResultLines(results), first);
        EXPECT_NE(kelvo_test::slurp(results).find("\xB0"
                                                  "C ]"),
                  std::string::npos)
            << "a degree sign in the system's code page";
        // Options > Output Results

        ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_OUTPUT_RESULTS)}).exit_code, 0);
        if (c.answer) {
            std::string box = WaitForBox();
            EXPECT_NE(box.find("Output file already exists.\n\nOverwrite?"), std::string::npos)
                << box;
            ASSERT_EQ(Sim({"ui", "box", "--answer", c.answer}).exit_code, 0);
        }
        switch (c.then) {
            case Then::Appends:
                ASSERT_TRUE(
                    WaitUntil([&] { return CountLines(ResultLines(results), writing) == 3; }));
                EXPECT_EQ(ResultLines(results), Concat(first, PaneLines()));
                break;
            case Then::Overwrites:
                ASSERT_TRUE(
                    WaitUntil([&] { return CountLines(ResultLines(results), writing) == 2; }));
                EXPECT_EQ(ResultLines(results), PaneLines());
                break;
            case Then::KeepsTheFile:
                ASSERT_TRUE(WaitUntil([&] { return Sim({"ui", "box"}).exit_code != 0; }));
                EXPECT_EQ(PaneLines(), first) << "nothing written, nothing said";
                EXPECT_EQ(ResultLines(results), first);
                break;
        }
        EXPECT_EQ(ExitKelvo(*kelvo), 0);
        ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
    }
}

}  // namespace
