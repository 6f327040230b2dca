// Workloads started and stopped from the main window run the real workload program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "app/part_entries.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "hw/workload_select.h"
#include "platform/sim/controls.h"
#include "platform/time.h"
#include "res/resource_ids.h"
#include "sensing/digital_thermal_sensor.h"
#include "support/part_fixture.h"
#include "testing/monitor.h"
#include "testing/testing_state.h"
#include "testing/workload_control.h"
#include "testing/workload_levels.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Starts and stops workloads through the main window's functions and checks the real child
// processes, the controls and the pane lines. The fixture starts up as far as the workloads, fills
// the level combos and selects a manual level, after which WorkloadStartStop toggles the workload
// of one processor. The preferences tests build on the same fixture and run the dialog modally
// with a posted script that presses its buttons. Both parts work on global state such as
// g_Settings and WorkloadLevelTable, which the fixture resets after each test.
std::string CommandLine(std::uint32_t pid) {
    // The kernel ends each argument with a null byte, so these become spaces and the trailing one
    // is cut: "74", null, "0", null turns into "74 0". For a process that is gone the file does
    // not open and the result is empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (char& c : text)
        if (c == '\0') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool Alive(std::uint32_t pid) { return pid && kill(static_cast<pid_t>(pid), 0) == 0; }

class WorkloadControl : public kelvo_test::PartTest {
protected:
    WorkloadControl() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_Settings.PollPeriod = 20;
        EXPECT_EQ(SetupSupportDriver(), 1);
        EXPECT_EQ(PerformProcessorCheck(&g_ProcessorInfo), 0u);
        SelectWorkloadProgram(&g_ProcessorInfo);
        EXPECT_EQ(InitPollexPointers(), 1);
        CallGetProcessorCount(&g_ProcessorCount);
        DetermineTjMax();
        std::uint32_t context = 1;
        EXPECT_EQ(g_Burnix->Init(&context), 0u);
        BuildWorkloadLevelTable();
        FillWorkloadCombos();
        SelectManualLevel();
    }
    ~WorkloadControl() override {
        ResetSharedState();
        unsetenv("KELVO_MACHINE");
    }
    std::vector<std::string> Since(std::size_t first) {
        auto lines = pane();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end()};
    }
};

TEST_F(WorkloadControl, TheLevelTableOfTheObrinClass) {
    ASSERT_EQ(g_LevelCount, 12u);
    EXPECT_STREQ(WorkloadLevelTable[0].Name, "TDP%");
    EXPECT_EQ(WorkloadLevelTable[0].PowerLevel, 74u);
    EXPECT_STREQ(WorkloadLevelTable[11].Name, "100%");
    // The three cells of a row are Core 0, Core 1 and Dual Core, and start-up selects them all.
    for (std::uint32_t r = 0; r < 12; ++r)
        EXPECT_THAT(WorkloadLevelTable[r].Selected, ElementsAre(1u, 1u, 1u)) << r;
    EXPECT_EQ(dialog_.count(IDC_CPU0_LEVEL), 12);
    EXPECT_EQ(dialog_.count(IDC_CPU1_LEVEL), 12);
    EXPECT_EQ(dialog_.selection(IDC_CPU0_LEVEL), 11) << "the row of level 100";
}

TEST_F(WorkloadControl, TdpOnProcessorZeroStartsTheProgramWarnsAndStartsTheMonitor) {
    dialog_.set_selection(IDC_CPU0_LEVEL, 0);
    WorkloadStartStop(0);
    std::uint32_t pid = WorkloadProcessId(0);
    ASSERT_TRUE(Alive(pid));
    EXPECT_EQ(CommandLine(pid), "ObrinBurnixVer1p0.exe 74 0");
    auto lines = pane();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_THAT(lines[0], HasSubstr(":  Workload power level: TDP%"));
    EXPECT_THAT(lines[1], HasSubstr(": *** Warning: TDP Workload options specified in this"));
    EXPECT_THAT(lines[6], HasSubstr(": units. Power must be measured on each unit."));
    EXPECT_THAT(lines[7], HasSubstr(":  ** Workload Started (Processor 0) **"));
    EXPECT_THAT(lines[8], HasSubstr(":  ** Monitor Started **"));
    EXPECT_TRUE(g_Running);
    EXPECT_EQ(dialog_.text(IDC_CPU0_WORKLOAD), "Stop");
    EXPECT_FALSE(dialog_.enabled(IDC_CPU0_LEVEL));
    EXPECT_EQ(g_LastManualLevel, 74);

    std::size_t before = pane().size();
    WorkloadStartStop(0);
    EXPECT_FALSE(Alive(pid)) << "terminated";
    EXPECT_THAT(Since(before), ::testing::Contains(HasSubstr(":  ** Workload Stopped (Processor 0) **")));
    EXPECT_EQ(dialog_.text(IDC_CPU0_WORKLOAD), "Start");
    EXPECT_TRUE(dialog_.enabled(IDC_CPU0_LEVEL));
}

TEST_F(WorkloadControl, StopMonitorStopsTheWorkloadFirst) {
    WorkloadStartStop(1);
    std::uint32_t pid = WorkloadProcessId(1);
    ASSERT_TRUE(Alive(pid));
    EXPECT_EQ(CommandLine(pid), "ObrinBurnixVer1p0.exe 100 1");
    // Starting the workload has already started the monitor, so this call stops it. The workload's
    // line must come before the monitor's, which is why the last two lines are checked in order.
    StartStopMonitor();
    EXPECT_FALSE(Alive(pid));
    auto lines = pane();
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("** Workload Stopped (Processor 1) **"));
    EXPECT_THAT(lines.back(), HasSubstr("** Monitor Stopped **"));
    EXPECT_EQ(dialog_.text(IDC_CPU1_WORKLOAD), "Start");
}

TEST_F(WorkloadControl, WithoutASelectionTheBoxShowsAndNothingStarts) {
    dialog_.set_selection(IDC_CPU0_LEVEL, -1);
    boxes_.expect("Unable to read Power Level input value\r\n\r\nPlease try again.", platform::ui::Answer::Ok);
    WorkloadStartStop(0);
    EXPECT_EQ(WorkloadProcessId(0), 0u);
    EXPECT_EQ(g_WorkloadOn[0].load(), 0);
    EXPECT_EQ(boxes_.shown().at(0).caption, "Orvan® Kelvo");
}

TEST_F(WorkloadControl, InTestModeTheStopLineSaysTest) {
    g_Settings.TestFlags &= ~MonitorMode;
    StopWorkload(0);  // nothing runs: nothing to terminate, the line all the same
    EXPECT_THAT(pane().back(), HasSubstr(":  ** Test Stopped (Processor 0) **"));
}

TEST_F(WorkloadControl, AnUnreadablePowerStatusDoesNothing) {
    // The AC status is read before anything is started, so a failure leaves one line on the pane
    // and no process.
    ASSERT_TRUE(platform::sim::set_ac_power(platform::sim::AcPower::Fail));
    WorkloadStartStop(0);
    EXPECT_THAT(pane(), ElementsAre("Error reading AC status - Aborting Workload"));
    EXPECT_EQ(WorkloadProcessId(0), 0u);
}

TEST_F(WorkloadControl, TheTeardownLeavesNoWorkloadRunning) {
    WorkloadStartStop(0);
    WorkloadStartStop(1);
    std::uint32_t a = WorkloadProcessId(0), b = WorkloadProcessId(1);
    ASSERT_TRUE(Alive(a) && Alive(b));
    for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) g_Burnix->Stop(p);
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(Alive(b));
}

}  // namespace
