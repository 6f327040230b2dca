// The preference dialogs of the real kelvo, driven from outside: values changed and confirmed
// with OK, seen again in the dialog after kelvo has been ended and started anew, and where
// they live (the registry, the simulated OS, the running program).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/sim/lpt_capture.h"

namespace {

using namespace kelvo_e2e;
using KelvoE2ePreferences = KelvoE2e;

std::string RegLine(const std::string& name, const std::string& type, const std::string& data) {
    return "    " + name + "    " + type + "    " + data + "\n";
}

TEST_F(KelvoE2ePreferences, OutputPreferencesAreSavedAndShownAfterARestart) {
    const auto results = (machine_.dir() / "bench-results.txt").string();
    const auto log = (machine_.dir() / "bench-log.csv").string();
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    // Options > Output Preferences
    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_OUTPUT_PREFERENCES)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(IDD_OUTPUT_PREFS));
    // The defaults: both files appended to
    EXPECT_EQ(State(IDD_OUTPUT_PREFS, IDC_APPEND_RESULTS, "checked"), "1");
    EXPECT_EQ(State(IDD_OUTPUT_PREFS, IDC_APPEND_LOG, "checked"), "1");
    EXPECT_EQ(State(IDD_OUTPUT_PREFS, IDC_LOG_TO_PORT, "checked"), "0");
    ASSERT_EQ(Sim({"ui", "set", Id(IDD_OUTPUT_PREFS), Id(IDC_OUTPUT_FILE), results}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "set", Id(IDD_OUTPUT_PREFS), Id(IDC_LOG_FILE), log}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "check", Id(IDD_OUTPUT_PREFS), Id(IDC_APPEND_RESULTS), "0"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "check", Id(IDD_OUTPUT_PREFS), Id(IDC_APPEND_LOG), "0"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "check", Id(IDD_OUTPUT_PREFS), Id(IDC_LOG_TO_PORT), "1"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_OUTPUT_PREFS), Id(kIdOk)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_OUTPUT_PREFS));

    auto reg = Sim({"reg", "query", kSettingsKey}).out;
    EXPECT_NE(reg.find(RegLine("OutputFlags", "REG_DWORD", "0x30")), std::string::npos) << reg;
    // Typed as host paths, kept as the machine spells them.
    const auto shown_results = kelvo_test::OnHostDrive(results);
    const auto shown_log = kelvo_test::OnHostDrive(log);
    EXPECT_NE(reg.find(RegLine("OutputFile", "REG_SZ", shown_results)), std::string::npos) << reg;
    EXPECT_NE(reg.find(RegLine("LogFile", "REG_SZ", shown_log)), std::string::npos) << reg;
    // The parallel port is written from the next poll on.
    platform::sim::select_machine(machine_.dir());
    EXPECT_TRUE(WaitUntil([] { return !platform::sim::lpt_capture().empty(); }))
        << Sim({"lpt"}).out;
    EXPECT_EQ(ExitKelvo(*kelvo), 0);

    auto again = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_OUTPUT_PREFERENCES)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(IDD_OUTPUT_PREFS));
    EXPECT_EQ(Text(IDD_OUTPUT_PREFS, IDC_OUTPUT_FILE), shown_results);
    EXPECT_EQ(Text(IDD_OUTPUT_PREFS, IDC_LOG_FILE), shown_log);
    EXPECT_EQ(State(IDD_OUTPUT_PREFS, IDC_APPEND_RESULTS, "checked"), "0");
    EXPECT_EQ(State(IDD_OUTPUT_PREFS, IDC_APPEND_LOG, "checked"), "0");
    EXPECT_EQ(State(IDD_OUTPUT_PREFS, IDC_LOG_TO_PORT, "checked"), "1");
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_OUTPUT_PREFS), Id(kIdCancel)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_OUTPUT_PREFS));
    EXPECT_EQ(ExitKelvo(*again), 0);
    ExpectNothingLeftRunning(
        {static_cast<std::uint32_t>(kelvo->pid()), static_cast<std::uint32_t>(again->pid())});
}

TEST_F(KelvoE2ePreferences, AdvancedPreferencesAreSavedAndTakeEffectAfterARestart) {
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    // Options > Advanced Preferences
    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_ADVANCED_PREFERENCES)}).exit_code, 0);
    // The monitor runs: the dialog asks to halt it first.
    std::string box = WaitForBox();
    EXPECT_NE(box.find("To view this dialog, the currently running operation must halt."),
              std::string::npos)
        << box;
    ASSERT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(IDD_ADVANCED_PREFS));
    EXPECT_TRUE(WaitFor("** Monitor Stopped **"));
    EXPECT_EQ(Text(IDD_ADVANCED_PREFS, IDC_TEST_DURATION), "30");  // 1800 seconds shown in minutes
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_DURATION_MINUTES, "checked"), "1");
    EXPECT_EQ(Text(IDD_ADVANCED_PREFS, IDC_POLL_PERIOD), "2000");

    struct Step {
        const char* verb;
        int control;
        const char* value;
    } steps[] = {
        {"check", IDC_MODE_WORKLOAD, "1"},     // Workload test mode
        {"set", IDC_TEST_DURATION, "7"},       // 7 ...
        {"check", IDC_DURATION_SECONDS, "1"},  // ... seconds a level
        {"set", IDC_POLL_PERIOD, "250"},       // the poll period
        {"check", IDC_RUN_MAX_TEST,
         "0"},  // no maximum test (polling for changes stays: the zones need it)
        {"select", IDC_THERMAL_ZONE, "1"},       // the second zone
        {"check", IDC_CHIPSET_MODULATION, "1"},  // chipset clock modulation
    };
    for (const auto& s : steps)
        ASSERT_EQ(Sim({"ui", s.verb, Id(IDD_ADVANCED_PREFS), Id(s.control), s.value}).exit_code, 0)
            << s.control;
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_ADVANCED_PREFS), Id(kIdOk)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_ADVANCED_PREFS));

    // Zone 1 in bits 8-11, polling for changes (0x10), seconds (0x4), 7 seconds above the
    // flags; the other options cleared.
    auto reg = Sim({"reg", "query", kSettingsKey}).out;
    EXPECT_NE(reg.find(RegLine("Flags", "REG_DWORD", "0x70114")), std::string::npos) << reg;
    EXPECT_NE(reg.find(RegLine("PollPeriod", "REG_DWORD", "0xfa")), std::string::npos) << reg;
    // The main window turns to the Workload test at once.
    EXPECT_EQ(Text(IDD_MAIN, IDC_START_STOP), "&Start Test");
    EXPECT_EQ(State(IDD_MAIN, IDC_TEST_MODE_GROUP, "visible"), "1");
    EXPECT_EQ(State(IDD_MAIN, IDC_CPU0_CONTROL_GROUP, "visible"), "0");
    EXPECT_EQ(ExitKelvo(*kelvo), 0);

    auto again = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 250 mSec."));
    EXPECT_EQ(Text(IDD_MAIN, IDC_START_STOP), "&Start Test");
    EXPECT_EQ(State(IDD_MAIN, IDC_TEST_PROGRESS, "visible"), "1");  // the test's progress bar
    EXPECT_EQ(Text(IDD_MAIN, IDC_PROCESSOR_NAME), "Savrin M");
    // Not running now: the dialog opens without asking.
    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_ADVANCED_PREFERENCES)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(IDD_ADVANCED_PREFS));
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_MODE_MONITOR, "checked"), "0");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_MODE_WORKLOAD, "checked"), "1");
    EXPECT_EQ(Text(IDD_ADVANCED_PREFS, IDC_TEST_DURATION), "7");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_DURATION_SECONDS, "checked"), "1");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_DURATION_MINUTES, "checked"), "0");
    EXPECT_EQ(Text(IDD_ADVANCED_PREFS, IDC_POLL_PERIOD), "250");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_POLL_FOR_CHANGES, "checked"), "1");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_RUN_MAX_TEST, "checked"), "0");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_THERMAL_ZONE, "selection"), "1");
    EXPECT_EQ(Text(IDD_ADVANCED_PREFS, IDC_THERMAL_ZONE), "\\_TZ.THR2_0");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_CHIPSET_MODULATION, "checked"), "1");
    EXPECT_EQ(State(IDD_ADVANCED_PREFS, IDC_PROCESSOR_MODULATION, "checked"), "0");
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_ADVANCED_PREFS), Id(kIdCancel)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_ADVANCED_PREFS));
    EXPECT_TRUE(
        Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out.find("** Monitor Started **") ==
        std::string::npos)
        << "in Workload test mode nothing starts by itself";
    EXPECT_EQ(ExitKelvo(*again), 0);
    ExpectNothingLeftRunning(
        {static_cast<std::uint32_t>(kelvo->pid()), static_cast<std::uint32_t>(again->pid())});
}

// The frequency `kelvo-sim status` shows on processor `cpu`, as "N MHz".
std::string CoreMhz(const std::string& status, int cpu) {
    auto at = status.find("cpu " + std::to_string(cpu) + " now:");
    if (at == std::string::npos) return "";
    auto end = status.find(" MHz", at);
    auto start = status.rfind(", ", end);
    return status.substr(start + 2, end + 4 - start - 2);
}

// The temperature `kelvo-sim status` shows on processor `cpu`, in degrees.
double CoreCelsius(const std::string& status, int cpu) {
    auto at = status.find("cpu " + std::to_string(cpu) + " now: ");
    return at == std::string::npos ? 0.0 : std::atof(status.c_str() + at + 11);
}

// On the default notebook a loaded processor runs at its top point until a forced throttle of
// 50% applied in the OSPM dialog halves the frequency the window shows; with half the clock
// its die gives off less heat and cools.
TEST_F(KelvoE2ePreferences, AForcedThrottleAppliedInTheDialogLowersTheFrequencyShownAndTheHeat) {
    ASSERT_EQ(Sim({"boot", "--acceleration", "20"}).exit_code, 0);
    ASSERT_TRUE(SetDword("PollPeriod", "100"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    std::string workload =
        (std::filesystem::path(KELVO_PATH).parent_path() / "ObrinBurnixVer1p0.exe").string();
    Program load(workload, {"KELVO_MACHINE=" + machine_.dir().string()}, {"100", "0"});
    ASSERT_TRUE(load.started());
    EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_CPU0_FREQ) == "2000"; }))
        << Text(IDD_MAIN, IDC_CPU0_FREQ);
    double hot = 0;
    EXPECT_TRUE(WaitUntil([&] { return (hot = CoreCelsius(Sim({"status"}).out, 0)) > 65; })) << hot;
    // Options > OSPM Settings

    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_OSPM_SETTINGS)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(IDD_OSPM_SETTINGS));
    ASSERT_EQ(Sim({"ui", "set", Id(IDD_OSPM_SETTINGS), Id(IDC_FORCED_THROTTLE), "50"}).exit_code,
              0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_OSPM_SETTINGS), Id(kIdOk)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_OSPM_SETTINGS));
    EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_CPU0_FREQ) == "1000"; }))
        << Text(IDD_MAIN, IDC_CPU0_FREQ);
    auto status = Sim({"status"}).out;
    EXPECT_NE(status.find("cpu 0 frequency: forced throttle 50%"), std::string::npos) << status;
    EXPECT_TRUE(WaitUntil([&] { return CoreCelsius(Sim({"status"}).out, 0) < hot - 5; }))
        << Sim({"status"}).out;

    load.signal(SIGKILL);
    load.wait(5000);
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

// OK applies the settings to the OS's power policies, where they act while kelvo runs; when it
// ends kelvo puts back the configuration it found, so the next start shows that one again.
TEST_F(KelvoE2ePreferences, OspmSettingsActOnTheSystemUntilKelvoPutsBackWhatItFound) {
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    // Opens Options > OSPM Settings/Config and checks what it shows.
    auto open_showing = [&](const char* tolerance, const char* forced, const char* dynamic,
                            const char* mhz) {
        ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_OSPM_SETTINGS)}).exit_code, 0);
        ASSERT_TRUE(WaitForWindow(IDD_OSPM_SETTINGS));
        EXPECT_EQ(Text(IDD_OSPM_SETTINGS, IDC_FAN_THROTTLE_TOLERANCE), tolerance);
        EXPECT_EQ(Text(IDD_OSPM_SETTINGS, IDC_FORCED_THROTTLE), forced);
        EXPECT_EQ(State(IDD_OSPM_SETTINGS, IDC_DYNAMIC_THROTTLE, "selection"), dynamic);
        EXPECT_EQ(Text(IDD_OSPM_SETTINGS, IDC_MHZ_LIMIT), mhz);
    };
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    EXPECT_EQ(CoreMhz(Sim({"status"}).out, 0), "1000 MHz");                // idle: the lowest point
    ASSERT_NO_FATAL_FAILURE(open_showing("100", "100", "3", "2000 MHz"));  // 3: Adaptive
    ASSERT_EQ(
        Sim({"ui", "set", Id(IDD_OSPM_SETTINGS), Id(IDC_FAN_THROTTLE_TOLERANCE), "80"}).exit_code,
        0);
    ASSERT_EQ(Sim({"ui", "set", Id(IDD_OSPM_SETTINGS), Id(IDC_FORCED_THROTTLE), "40"}).exit_code,
              0);
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_OSPM_SETTINGS), Id(IDC_DYNAMIC_THROTTLE), "Constant"})
                  .exit_code,
              0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_OSPM_SETTINGS), Id(kIdOk)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_OSPM_SETTINGS));

    EXPECT_TRUE(WaitFor("FanThrottleTolerance: 80"));
    for (const char* line : {"ForcedThrottle: 40", "DynamicThrottle: Constant", "Limit: 800MHz"})
        EXPECT_NE(Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out.find(line),
                  std::string::npos)
            << line;
    // The forced throttle caps the processors below even their lowest point.
    EXPECT_TRUE(WaitUntil([&] { return CoreMhz(Sim({"status"}).out, 0) == "800 MHz"; }))
        << Sim({"status"}).out;
    EXPECT_EQ(CoreMhz(Sim({"status"}).out, 1), "800 MHz");
    ASSERT_NO_FATAL_FAILURE(open_showing("80", "40", "1", "800 MHz"));
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_OSPM_SETTINGS), Id(kIdCancel)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_OSPM_SETTINGS));
    EXPECT_EQ(ExitKelvo(*kelvo), 0);

    EXPECT_EQ(CoreMhz(Sim({"status"}).out, 0), "1000 MHz");
    auto again = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_NO_FATAL_FAILURE(open_showing("100", "100", "3", "2000 MHz"));
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_OSPM_SETTINGS), Id(kIdCancel)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_OSPM_SETTINGS));
    // None of it is the tool's own setting.
    EXPECT_EQ(Sim({"reg", "query", kSettingsKey}).out.find("Throttle"), std::string::npos);
    EXPECT_EQ(ExitKelvo(*again), 0);
    ExpectNothingLeftRunning(
        {static_cast<std::uint32_t>(kelvo->pid()), static_cast<std::uint32_t>(again->pid())});
}

// The Workload Test Preferences belong to the running program: kept from one test to the next,
// and back to every level in per-core order when kelvo starts again.
TEST_F(KelvoE2ePreferences, WorkloadTestPreferencesHoldForTheSessionAndStartAfreshWithKelvo) {
    ASSERT_TRUE(SetDword("Flags", "0x00010004"));  // Workload test mode, a second a level
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto open_preferences = [&] {
        EXPECT_EQ(Text(IDD_MAIN, IDC_START_STOP), "&Start Test");
        EXPECT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
        return WaitForWindow(IDD_WORKLOAD_PREFS);
    };
    auto expect_defaults = [&] {
        EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_ORDER_PER_CORE, "checked"), "1");
        EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_ORDER_PER_LEVEL, "checked"), "0");
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(State(IDD_WORKLOAD_PREFS, LevelBox(row, column), "checked"), "1")
                    << row << ", " << column;
        EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_CYCLE_INFINITELY, "checked"), "0");
        EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_IDLE_BETWEEN, "checked"), "0");
    };
    const std::vector<std::pair<int, int>> chosen = {{0, 0}, {1, 1}, {5, 2}};

    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 50 mSec."));
    ASSERT_TRUE(open_preferences());
    expect_defaults();
    // In order per level
    ASSERT_EQ(Sim({"ui", "check", Id(IDD_WORKLOAD_PREFS), Id(IDC_ORDER_PER_LEVEL), "1"}).exit_code,
              0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(IDC_CLEAR_ALL)}).exit_code, 0);
    for (auto [row, column] : chosen)
        ASSERT_EQ(
            Sim({"ui", "check", Id(IDD_WORKLOAD_PREFS), Id(LevelBox(row, column)), "1"}).exit_code,
            0);
    // Idle between workloads
    ASSERT_EQ(Sim({"ui", "check", Id(IDD_WORKLOAD_PREFS), Id(IDC_IDLE_BETWEEN), "1"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdOk)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_WORKLOAD_PREFS));
    EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_START_STOP) == "&Stop Test"; }));
    // Stopped at once
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
    EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_START_STOP) == "&Start Test"; }));

    ASSERT_TRUE(open_preferences());
    EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_ORDER_PER_CORE, "checked"), "0");
    EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_ORDER_PER_LEVEL, "checked"), "1");
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 3; ++column) {
            bool picked =
                std::find(chosen.begin(), chosen.end(), std::pair{row, column}) != chosen.end();
            EXPECT_EQ(State(IDD_WORKLOAD_PREFS, LevelBox(row, column), "checked"),
                      picked ? "1" : "0")
                << row << ", " << column;
        }
    EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_CYCLE_INFINITELY, "checked"), "0");
    EXPECT_EQ(State(IDD_WORKLOAD_PREFS, IDC_IDLE_BETWEEN, "checked"), "1");
    // Cancel: no test
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdCancel)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_WORKLOAD_PREFS));
    EXPECT_EQ(Text(IDD_MAIN, IDC_START_STOP), "&Start Test");
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    EXPECT_EQ(Sim({"reg", "query", kSettingsKey}).out.find("Order"), std::string::npos);

    auto again = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 50 mSec."));
    ASSERT_TRUE(open_preferences());
    expect_defaults();
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdCancel)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_WORKLOAD_PREFS));
    EXPECT_EQ(ExitKelvo(*again), 0);
    ExpectNothingLeftRunning(
        {static_cast<std::uint32_t>(kelvo->pid()), static_cast<std::uint32_t>(again->pid())});
}

}  // namespace
