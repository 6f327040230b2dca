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
    ASSERT_EQ(Sim({"ui", "command", "102", "40011"}).exit_code, 0);  // Options > Output Preferences
    ASSERT_TRUE(WaitForWindow(110));
    EXPECT_EQ(State("110", 1009, "checked"), "1");  // the defaults: both files appended to
    EXPECT_EQ(State("110", 1010, "checked"), "1");
    EXPECT_EQ(State("110", 1011, "checked"), "0");
    ASSERT_EQ(Sim({"ui", "set", "110", "1012", results}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "set", "110", "1013", log}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "check", "110", "1009", "0"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "check", "110", "1010", "0"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "check", "110", "1011", "1"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", "110", "1"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(110));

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
    ASSERT_EQ(Sim({"ui", "command", "102", "40011"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(110));
    EXPECT_EQ(Text("110", 1012), shown_results);
    EXPECT_EQ(Text("110", 1013), shown_log);
    EXPECT_EQ(State("110", 1009, "checked"), "0");
    EXPECT_EQ(State("110", 1010, "checked"), "0");
    EXPECT_EQ(State("110", 1011, "checked"), "1");
    ASSERT_EQ(Sim({"ui", "click", "110", "2"}).exit_code, 0);  // Cancel
    ASSERT_TRUE(WaitForWindowGone(110));
    EXPECT_EQ(ExitKelvo(*again), 0);
    ExpectNothingLeftRunning(
        {static_cast<std::uint32_t>(kelvo->pid()), static_cast<std::uint32_t>(again->pid())});
}

TEST_F(KelvoE2ePreferences, AdvancedPreferencesAreSavedAndTakeEffectAfterARestart) {
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_EQ(Sim({"ui", "command", "102", "40020"}).exit_code,
              0);  // Options > Advanced Preferences
    // The monitor runs: the dialog asks to halt it first.
    std::string box = WaitForBox();
    EXPECT_NE(box.find("To view this dialog, the currently running operation must halt."),
              std::string::npos)
        << box;
    ASSERT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(122));
    EXPECT_TRUE(WaitFor("** Monitor Stopped **"));
    EXPECT_EQ(Text("122", 1022), "30");  // 1800 seconds shown in minutes
    EXPECT_EQ(State("122", 1079, "checked"), "1");
    EXPECT_EQ(Text("122", 1023), "2000");

    struct Step {
        const char* verb;
        int control;
        const char* value;
    } steps[] = {
        {"check", 1025, "1"},   // Workload test mode
        {"set", 1022, "7"},     // 7 ...
        {"check", 1078, "1"},   // ... seconds a level
        {"set", 1023, "250"},   // the poll period
        {"check", 1027, "0"},   // no maximum test (polling for changes stays: the zones need it)
        {"select", 1041, "1"},  // the second zone
        {"check", 1062, "1"},   // chipset clock modulation
    };
    for (const auto& s : steps)
        ASSERT_EQ(Sim({"ui", s.verb, "122", std::to_string(s.control), s.value}).exit_code, 0)
            << s.control;
    ASSERT_EQ(Sim({"ui", "click", "122", "1"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(122));

    // Zone 1 in bits 8-11, polling for changes (0x10), seconds (0x4), 7 seconds above the
    // flags; the other options cleared.
    auto reg = Sim({"reg", "query", kSettingsKey}).out;
    EXPECT_NE(reg.find(RegLine("Flags", "REG_DWORD", "0x70114")), std::string::npos) << reg;
    EXPECT_NE(reg.find(RegLine("PollPeriod", "REG_DWORD", "0xfa")), std::string::npos) << reg;
    // The main window turns to the Workload test at once.
    EXPECT_EQ(Text("102", 1005), "&Start Test");
    EXPECT_EQ(State("102", 1038, "visible"), "1");
    EXPECT_EQ(State("102", 1040, "visible"), "0");
    EXPECT_EQ(ExitKelvo(*kelvo), 0);

    auto again = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 250 mSec."));
    EXPECT_EQ(Text("102", 1005), "&Start Test");
    EXPECT_EQ(State("102", 1081, "visible"), "1");  // the test's progress bar
    EXPECT_EQ(Text("102", 1030), "Savrin M");
    // Not running now: the dialog opens without asking.
    ASSERT_EQ(Sim({"ui", "command", "102", "40020"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(122));
    EXPECT_EQ(State("122", 1024, "checked"), "0");
    EXPECT_EQ(State("122", 1025, "checked"), "1");
    EXPECT_EQ(Text("122", 1022), "7");
    EXPECT_EQ(State("122", 1078, "checked"), "1");
    EXPECT_EQ(State("122", 1079, "checked"), "0");
    EXPECT_EQ(Text("122", 1023), "250");
    EXPECT_EQ(State("122", 1026, "checked"), "1");
    EXPECT_EQ(State("122", 1027, "checked"), "0");
    EXPECT_EQ(State("122", 1041, "selection"), "1");
    EXPECT_EQ(Text("122", 1041), "\\_TZ.THR2_0");
    EXPECT_EQ(State("122", 1062, "checked"), "1");
    EXPECT_EQ(State("122", 1063, "checked"), "0");
    ASSERT_EQ(Sim({"ui", "click", "122", "2"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(122));
    EXPECT_TRUE(Sim({"ui", "items", "102", "1001"}).out.find("** Monitor Started **") ==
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
    EXPECT_TRUE(WaitUntil([&] { return Text("102", 1031) == "2000"; })) << Text("102", 1031);
    double hot = 0;
    EXPECT_TRUE(WaitUntil([&] { return (hot = CoreCelsius(Sim({"status"}).out, 0)) > 80; })) << hot;

    ASSERT_EQ(Sim({"ui", "command", "102", "40026"}).exit_code, 0);  // Options > OSPM Settings
    ASSERT_TRUE(WaitForWindow(128));
    ASSERT_EQ(Sim({"ui", "set", "128", "1049", "50"}).exit_code, 0);  // Forced Throttle
    ASSERT_EQ(Sim({"ui", "click", "128", "1"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(128));
    EXPECT_TRUE(WaitUntil([&] { return Text("102", 1031) == "1000"; })) << Text("102", 1031);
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
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    EXPECT_EQ(CoreMhz(Sim({"status"}).out, 0), "1000 MHz");  // idle: the lowest point
    ASSERT_EQ(Sim({"ui", "command", "102", "40026"}).exit_code,
              0);  // Options > OSPM Settings/Config
    ASSERT_TRUE(WaitForWindow(128));
    EXPECT_EQ(Text("128", 1045), "100");
    EXPECT_EQ(Text("128", 1049), "100");
    EXPECT_EQ(State("128", 1048, "selection"), "3");  // Adaptive
    EXPECT_EQ(Text("128", 1057), "2000 MHz");
    ASSERT_EQ(Sim({"ui", "set", "128", "1045", "80"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "set", "128", "1049", "40"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "select", "128", "1048", "Constant"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", "128", "1"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(128));

    EXPECT_TRUE(WaitFor("FanThrottleTolerance: 80"));
    for (const char* line : {"ForcedThrottle: 40", "DynamicThrottle: Constant", "Limit: 800MHz"})
        EXPECT_NE(Sim({"ui", "items", "102", "1001"}).out.find(line), std::string::npos) << line;
    // The forced throttle caps the processors below even their lowest point.
    EXPECT_TRUE(WaitUntil([&] { return CoreMhz(Sim({"status"}).out, 0) == "800 MHz"; }))
        << Sim({"status"}).out;
    EXPECT_EQ(CoreMhz(Sim({"status"}).out, 1), "800 MHz");
    ASSERT_EQ(Sim({"ui", "command", "102", "40026"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(128));
    EXPECT_EQ(Text("128", 1045), "80");
    EXPECT_EQ(Text("128", 1049), "40");
    EXPECT_EQ(State("128", 1048, "selection"), "1");
    EXPECT_EQ(Text("128", 1057), "800 MHz");
    ASSERT_EQ(Sim({"ui", "click", "128", "2"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(128));
    EXPECT_EQ(ExitKelvo(*kelvo), 0);

    EXPECT_EQ(CoreMhz(Sim({"status"}).out, 0), "1000 MHz");
    auto again = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_EQ(Sim({"ui", "command", "102", "40026"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(128));
    EXPECT_EQ(Text("128", 1045), "100");
    EXPECT_EQ(Text("128", 1049), "100");
    EXPECT_EQ(State("128", 1048, "selection"), "3");
    EXPECT_EQ(Text("128", 1057), "2000 MHz");
    ASSERT_EQ(Sim({"ui", "click", "128", "2"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(128));
    // None of it is the tool's own setting.
    EXPECT_EQ(Sim({"reg", "query", kSettingsKey}).out.find("Throttle"), std::string::npos);
    EXPECT_EQ(ExitKelvo(*again), 0);
    ExpectNothingLeftRunning(
        {static_cast<std::uint32_t>(kelvo->pid()), static_cast<std::uint32_t>(again->pid())});
}

// The level box of row `row` (0: TDP%) and column `column` (0: Core 0, 1: Core 1, 2: Dual Core).
int LevelBox(int row, int column) {
    return 1042 + 3 * row + column;
}

// The Workload Test Preferences belong to the running program: kept from one test to the next,
// and back to every level in per-core order when kelvo starts again.
TEST_F(KelvoE2ePreferences, WorkloadTestPreferencesHoldForTheSessionAndStartAfreshWithKelvo) {
    ASSERT_TRUE(SetDword("Flags", "0x00010004"));  // Workload test mode, a second a level
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto open_preferences = [&] {
        EXPECT_EQ(Text("102", 1005), "&Start Test");
        EXPECT_EQ(Sim({"ui", "click", "102", "1005"}).exit_code, 0);
        return WaitForWindow(134);
    };
    auto expect_defaults = [&] {
        EXPECT_EQ(State("134", 1012, "checked"), "1");
        EXPECT_EQ(State("134", 1013, "checked"), "0");
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(State("134", LevelBox(row, column), "checked"), "1")
                    << row << ", " << column;
        EXPECT_EQ(State("134", 1080, "checked"), "0");
        EXPECT_EQ(State("134", 1081, "checked"), "0");
    };
    const std::vector<std::pair<int, int>> chosen = {{0, 0}, {1, 1}, {5, 2}};

    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 50 mSec."));
    ASSERT_TRUE(open_preferences());
    expect_defaults();
    ASSERT_EQ(Sim({"ui", "check", "134", "1013", "1"}).exit_code, 0);  // in order per level
    ASSERT_EQ(Sim({"ui", "click", "134", "1014"}).exit_code, 0);       // Clear All
    for (auto [row, column] : chosen)
        ASSERT_EQ(Sim({"ui", "check", "134", std::to_string(LevelBox(row, column)), "1"}).exit_code,
                  0);
    ASSERT_EQ(Sim({"ui", "check", "134", "1081", "1"}).exit_code, 0);  // idle between workloads
    ASSERT_EQ(Sim({"ui", "click", "134", "1"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(134));
    EXPECT_TRUE(WaitUntil([&] { return Text("102", 1005) == "&Stop Test"; }));
    ASSERT_EQ(Sim({"ui", "click", "102", "1005"}).exit_code, 0);  // stopped at once
    EXPECT_TRUE(WaitUntil([&] { return Text("102", 1005) == "&Start Test"; }));

    ASSERT_TRUE(open_preferences());
    EXPECT_EQ(State("134", 1012, "checked"), "0");
    EXPECT_EQ(State("134", 1013, "checked"), "1");
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 3; ++column) {
            bool picked =
                std::find(chosen.begin(), chosen.end(), std::pair{row, column}) != chosen.end();
            EXPECT_EQ(State("134", LevelBox(row, column), "checked"), picked ? "1" : "0")
                << row << ", " << column;
        }
    EXPECT_EQ(State("134", 1080, "checked"), "0");
    EXPECT_EQ(State("134", 1081, "checked"), "1");
    ASSERT_EQ(Sim({"ui", "click", "134", "2"}).exit_code, 0);  // Cancel: no test
    ASSERT_TRUE(WaitForWindowGone(134));
    EXPECT_EQ(Text("102", 1005), "&Start Test");
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    EXPECT_EQ(Sim({"reg", "query", kSettingsKey}).out.find("Order"), std::string::npos);

    auto again = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 50 mSec."));
    ASSERT_TRUE(open_preferences());
    expect_defaults();
    ASSERT_EQ(Sim({"ui", "click", "134", "2"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(134));
    EXPECT_EQ(ExitKelvo(*again), 0);
    ExpectNothingLeftRunning(
        {static_cast<std::uint32_t>(kelvo->pid()), static_cast<std::uint32_t>(again->pid())});
}

}  // namespace
