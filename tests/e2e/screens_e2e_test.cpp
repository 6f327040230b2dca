// Every screen of the real kelvo as `kelvo-sim ui screenshot` draws it, written to the build
// tree's screens/ for people to look at: the main window in both modes, each dialog and a
// message box. The pictures are checked for what a test can tell: that they are there, as
// large as a window, and that the main window shows its state in its colours.
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <map>
#include <string>

#include "e2e_fixture.h"
#include "screens.h"

namespace {

using namespace kelvo_e2e;

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kCyan = qRgb(0, 200, 200);

TEST_F(KelvoE2eScreens, TheMonitorModeScreensAreDrawn) {
    ASSERT_TRUE(BootProfile(std::string(kHotDualCoreProfile) + kNotebookZones));
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    // Processor 1 under a full load, past TjMax; processor 0 idle and modulated to half.
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU1_LEVEL), "100%"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU1_WORKLOAD)}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE_LEVEL), "50%"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_THROTTLE)}).exit_code, 0);
    ASSERT_TRUE(WaitFor("Duty cycle value change for processor 0: 0x0 -> 0x4"));
    ASSERT_TRUE(WaitFor("Thermal Monitor detected for processor 1"));

    // Red: processor 1's Thermal Monitor active; green: processor 0's idle; cyan: processor
    // 0's frequency while modulated.
    std::map<QRgb, int> colours;
    bool shown = WaitUntil([&] {
        QImage main = Draw(Id(IDD_MAIN), "main-monitor-mode");
        if (main.isNull()) return false;
        colours = CountColours(main, {kRed, kGreen, kCyan});
        return colours[kRed] > 500 && colours[kGreen] > 500 && colours[kCyan] > 2000;
    });
    EXPECT_TRUE(shown) << "red " << colours[kRed] << ", green " << colours[kGreen] << ", cyan "
                       << colours[kCyan];
    EXPECT_GE(Draw(Id(IDD_MAIN), "main-monitor-mode").width(), 500);

    DrawDialog(ID_HELP_ABOUT, IDD_ABOUTBOX, "about", kIdOk, {300, 100});
    DrawDialog(ID_OUTPUT_PREFERENCES, IDD_OUTPUT_PREFS, "output-preferences", kIdCancel,
               {350, 250});
    DrawDialog(ID_OSPM_SETTINGS, IDD_OSPM_SETTINGS, "ospm-settings", kIdCancel, {400, 250});
    DrawDialog(ID_THERMAL_ZONE_INFO, IDD_THERMAL_ZONE_INFO, "thermal-zone-info", kIdOk, {300, 250});
    DrawDialog(ID_DTS_INFO, IDD_DTS_INFO, "dts-information", kIdOk, {350, 250});

    // The Advanced Preferences ask first whether to halt the running monitor.
    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_ADVANCED_PREFERENCES)}).exit_code, 0);
    ASSERT_FALSE(WaitForBox().empty());
    auto box_png = Screen("message-box");
    fs::remove(box_png);
    auto drawn = Sim({"ui", "screenshot", "box", box_png.string()});
    EXPECT_EQ(drawn.exit_code, 0) << drawn.err;
    QImage box(QString::fromStdString(box_png.string()));
    EXPECT_FALSE(box.isNull());
    EXPECT_GE(box.width(), 200);
    ASSERT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(IDD_ADVANCED_PREFS));
    QImage advanced = Draw(Id(IDD_ADVANCED_PREFS), "advanced-preferences");
    EXPECT_GE(advanced.height(), 450);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_ADVANCED_PREFS), Id(kIdCancel)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(IDD_ADVANCED_PREFS));

    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

TEST_F(KelvoE2eScreens, TheWorkloadTestModeScreensAreDrawn) {
    // The default notebook, faster than the clock: warm under the test's first level, far from
    // TjMax. The level lasts long enough to be drawn and stopped in.
    ASSERT_TRUE(BootProfile(std::string("[thermal]\nacceleration = 5.0\n") + kNotebookZones));
    ASSERT_TRUE(SetDword(
        "Flags", "0x000A0014"));  // Workload test mode polling for changes, ten seconds a level
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 50 mSec."));
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(IDD_WORKLOAD_PREFS));
    QImage preferences = Draw(Id(IDD_WORKLOAD_PREFS), "workload-test-preferences");
    EXPECT_GE(preferences.height(), 350);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdOk)}).exit_code, 0);  // every level
    ASSERT_TRUE(WaitFor("** Workload Started (Processor 0) **"));
    bool loaded = WaitUntil([&] {
        return Text(IDD_MAIN, IDC_CPU0_FREQ) == "2000" && Text(IDD_MAIN, IDC_CPU0_TEMP) != "--";
    });
    ASSERT_TRUE(loaded) << Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out;
    EXPECT_EQ(Text(IDD_MAIN, IDC_START_STOP), "&Stop Test");
    QImage main = Draw(Id(IDD_MAIN), "main-workload-test-mode");
    EXPECT_GE(main.width(), 500);
    // The Test Mode group in place of CPU Control: neither throttle combo is drawn.
    EXPECT_EQ(State(IDD_MAIN, IDC_CPU0_THROTTLE_LEVEL, "visible"), "0");

    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
    EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_START_STOP) == "&Start Test"; }));
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

}  // namespace
