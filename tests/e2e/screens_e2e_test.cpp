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
    ASSERT_EQ(Sim({"ui", "select", "102", "1029", "100%"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", "102", "1007"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "select", "102", "1044", "50%"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", "102", "1088"}).exit_code, 0);
    ASSERT_TRUE(WaitFor("Duty cycle value change for processor 0: 0x0 -> 0x4"));
    ASSERT_TRUE(WaitFor("Thermal Monitor detected for processor 1"));

    // Red: processor 1's Thermal Monitor active; green: processor 0's idle; cyan: processor
    // 0's frequency while modulated.
    std::map<QRgb, int> colours;
    bool shown = WaitUntil([&] {
        QImage main = Draw("102", "main-monitor-mode");
        if (main.isNull()) return false;
        colours = CountColours(main, {kRed, kGreen, kCyan});
        return colours[kRed] > 500 && colours[kGreen] > 500 && colours[kCyan] > 2000;
    });
    EXPECT_TRUE(shown) << "red " << colours[kRed] << ", green " << colours[kGreen] << ", cyan "
                       << colours[kCyan];
    EXPECT_GE(Draw("102", "main-monitor-mode").width(), 500);

    DrawDialog(40008, 100, "about", 1, {300, 100});
    DrawDialog(40011, 110, "output-preferences", 2, {350, 250});
    DrawDialog(40026, 128, "ospm-settings", 2, {400, 250});
    DrawDialog(40015, 127, "thermal-zone-info", 1, {300, 250});
    DrawDialog(32771, 135, "dts-information", 1, {350, 250});

    // The Advanced Preferences ask first whether to halt the running monitor.
    ASSERT_EQ(Sim({"ui", "command", "102", "40020"}).exit_code, 0);
    ASSERT_FALSE(WaitForBox().empty());
    auto box_png = Screen("message-box");
    fs::remove(box_png);
    auto drawn = Sim({"ui", "screenshot", "box", box_png.string()});
    EXPECT_EQ(drawn.exit_code, 0) << drawn.err;
    QImage box(QString::fromStdString(box_png.string()));
    EXPECT_FALSE(box.isNull());
    EXPECT_GE(box.width(), 200);
    ASSERT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(122));
    QImage advanced = Draw("122", "advanced-preferences");
    EXPECT_GE(advanced.height(), 450);
    ASSERT_EQ(Sim({"ui", "click", "122", "2"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindowGone(122));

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
    ASSERT_EQ(Sim({"ui", "click", "102", "1005"}).exit_code, 0);
    ASSERT_TRUE(WaitForWindow(134));
    QImage preferences = Draw("134", "workload-test-preferences");
    EXPECT_GE(preferences.height(), 350);
    ASSERT_EQ(Sim({"ui", "click", "134", "1"}).exit_code, 0);  // every level
    ASSERT_TRUE(WaitFor("** Workload Started (Processor 0) **"));
    bool loaded =
        WaitUntil([&] { return Text("102", 1031) == "2000" && Text("102", 1014) != "--"; });
    ASSERT_TRUE(loaded) << Sim({"ui", "items", "102", "1001"}).out;
    EXPECT_EQ(Text("102", 1005), "&Stop Test");
    QImage main = Draw("102", "main-workload-test-mode");
    EXPECT_GE(main.width(), 500);
    // The Test Mode group in place of CPU Control: neither throttle combo is drawn.
    EXPECT_EQ(State("102", 1044, "visible"), "0");

    ASSERT_EQ(Sim({"ui", "click", "102", "1005"}).exit_code, 0);
    EXPECT_TRUE(WaitUntil([&] { return Text("102", 1005) == "&Start Test"; }));
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

}  // namespace
