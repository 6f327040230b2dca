// Workloads started and stopped from the main window run the real workload program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "app/tool_entries.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "hw/workload_select.h"
#include "platform/sim/controls.h"
#include "platform/time.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "runs/monitor.h"
#include "runs/runs_state.h"
#include "runs/workload_control.h"
#include "runs/workload_levels.h"
#include "runs/workload_prefs_dlg.h"
#include "runs/workload_processes.h"
#include "sensing/digital_thermal_sensor.h"
#include "support/component_fixture.h"
#include "support/until.h"
#include "support/workload_start_up.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string CommandLine(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (char& c : text)
        if (c == '\0') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool Alive(std::uint32_t pid) {
    return pid && kill(static_cast<pid_t>(pid), 0) == 0;
}

class WorkloadControl : public kelvo_test::ComponentTest {
protected:
    WorkloadControl() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_Settings.PollPeriod = 20;
        EXPECT_EQ(kelvo_test::StartUpToWorkloads(), 0u);
        FillWorkloadCombos();
        SelectManualLevel();
    }
    ~WorkloadControl() override {
        ResetSharedState();
        unsetenv("KELVO_MACHINE");
    }
    std::vector<std::string> Since(std::size_t first) {
        auto lines = pane();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())),
                lines.end()};
    }
};

TEST_F(WorkloadControl, TheLevelTableOfTheObrinClass) {
    ASSERT_EQ(g_LevelCount, 12u);
    EXPECT_STREQ(WorkloadLevelTable[0].Name, "TDP%");
    EXPECT_EQ(WorkloadLevelTable[0].PowerLevel, 74u);
    EXPECT_STREQ(WorkloadLevelTable[11].Name, "100%");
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
    // A process just made shows its command line once it has run its program.
    EXPECT_TRUE(kelvo_test::Until([&] { return !CommandLine(pid).empty(); }));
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
    EXPECT_THAT(Since(before),
                ::testing::Contains(HasSubstr(":  ** Workload Stopped (Processor 0) **")));
    EXPECT_EQ(dialog_.text(IDC_CPU0_WORKLOAD), "Start");
    EXPECT_TRUE(dialog_.enabled(IDC_CPU0_LEVEL));
}

TEST_F(WorkloadControl, StopMonitorStopsTheWorkloadFirst) {
    WorkloadStartStop(1);
    std::uint32_t pid = WorkloadProcessId(1);
    ASSERT_TRUE(Alive(pid));
    // A process just made shows its command line once it has run its program.
    EXPECT_TRUE(kelvo_test::Until([&] { return !CommandLine(pid).empty(); }));
    EXPECT_EQ(CommandLine(pid), "ObrinBurnixVer1p0.exe 100 1");
    StartStopMonitor();
    EXPECT_FALSE(Alive(pid));
    auto lines = pane();
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("** Workload Stopped (Processor 1) **"));
    EXPECT_THAT(lines.back(), HasSubstr("** Monitor Stopped **"));
    EXPECT_EQ(dialog_.text(IDC_CPU1_WORKLOAD), "Start");
}

TEST_F(WorkloadControl, WithoutASelectionTheBoxShowsAndNothingStarts) {
    dialog_.set_selection(IDC_CPU0_LEVEL, -1);
    boxes_.expect("Unable to read Power Level input value\r\n\r\nPlease try again.",
                  platform::ui::Answer::Ok);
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
    for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) BoundBurnix()->Stop(p);
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(Alive(b));
}

}  // namespace

namespace {

class WorkloadPrefs : public WorkloadControl {
protected:
    // Opens the dialog, runs `script` on it, and returns how it ended.
    int Open(std::function<void(CWorkloadPrefsDlg&)> script) {
        platform::ui::HeadlessFrontEnd front_end;
        platform::ui::set_front_end(&front_end);
        CWorkloadPrefsDlg dialog;
        front_end.post([&] { script(dialog); });
        int result = front_end.run_modal(dialog);
        platform::ui::set_front_end(nullptr);
        return result;
    }
    static void Press(CWorkloadPrefsDlg& d, int id) {
        d.send({platform::ui::MessageKind::Command, id});
    }
    static int Box(int r, int c) { return IDC_LEVEL_FIRST + 3 * r + c; }
    int SelectedCells() {
        int n = 0;
        for (std::uint32_t r = 0; r < g_LevelCount; ++r)
            for (auto cell : WorkloadLevelTable[r].Selected) n += cell != 0;
        return n;
    }
};

TEST_F(WorkloadPrefs, OpensWithEveryUsableCellAndTheStoredPreferences) {
    bool all_checked = true;
    Open([&](CWorkloadPrefsDlg& d) {
        EXPECT_EQ(d.checked(IDC_ORDER_PER_CORE), 1);
        EXPECT_EQ(d.checked(IDC_CYCLE_INFINITELY), 0);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 3; ++c) all_checked = all_checked && d.checked(Box(r, c));
        EXPECT_EQ(d.text(Box(0, 0)), "TDP%");
        EXPECT_EQ(d.text(Box(11, 2)), "100%");
        Press(d, 2);
    });
    EXPECT_TRUE(all_checked);
}

TEST_F(WorkloadPrefs, ClearAllThenCancelLeavesNothingSelected) {
    Open([&](CWorkloadPrefsDlg& d) {
        Press(d, IDC_SELECT_ALL);
        EXPECT_EQ(d.checked(IDC_CYCLE_INFINITELY), 1);
        EXPECT_EQ(d.checked(IDC_IDLE_BETWEEN), 1);
        Press(d, IDC_CLEAR_ALL);
        EXPECT_EQ(d.checked(IDC_IDLE_BETWEEN), 0);
        Press(d, 2);
    });
    EXPECT_EQ(SelectedCells(), 0);
    Open([&](CWorkloadPrefsDlg& d) {
        EXPECT_EQ(d.checked(Box(3, 0)), 0);
        Press(d, 2);
    });
}

TEST_F(WorkloadPrefs, OkStoresTheCellsAndThePreferences) {
    int result = Open([&](CWorkloadPrefsDlg& d) {
        Press(d, IDC_CLEAR_ALL);
        d.set_check(Box(3, 2), 1);  // only the Dual Core box of row 3
        d.set_check(IDC_ORDER_PER_CORE, 0);
        d.set_check(IDC_ORDER_PER_LEVEL, 1);
        d.set_check(IDC_IDLE_BETWEEN, 1);
        Press(d, 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(SelectedCells(), 1);
    EXPECT_EQ(WorkloadLevelTable[3].Selected[2], 1u);
    EXPECT_EQ(g_SelectionMade, 1u);
    EXPECT_EQ(TestOrder, 2u);
    EXPECT_EQ(IdleBetweenWorkloads, 1u);
    EXPECT_EQ(CycleTestInfinitely, 0u);
}

TEST_F(WorkloadPrefs, OkWithNothingSelectedSaysSoAndKeepsThePreferences) {
    boxes_.expect("Please select a workload level", platform::ui::Answer::Ok);
    Open([&](CWorkloadPrefsDlg& d) {
        Press(d, IDC_CLEAR_ALL);
        d.set_check(IDC_ORDER_PER_LEVEL, 1);
        d.set_check(IDC_ORDER_PER_CORE, 0);
        Press(d, 1);
    });
    EXPECT_EQ(g_SelectionMade, 0u);
    EXPECT_EQ(TestOrder, 1u);
    EXPECT_EQ(boxes_.shown().at(0).caption, "kelvo");
}

TEST_F(WorkloadPrefs, WithoutASecondCoreOnlyCoreZeroIsOffered) {
    g_ProcessorInfo.DualCore = 0;
    Open([&](CWorkloadPrefsDlg& d) {
        EXPECT_FALSE(d.enabled(Box(0, 1)));
        EXPECT_FALSE(d.enabled(Box(5, 2)));
        EXPECT_TRUE(d.enabled(Box(5, 0)));
        EXPECT_EQ(d.checked(Box(5, 1)), 0) << "Core 1 cells count as clear";
        EXPECT_EQ(d.checked(Box(5, 0)), 1);
        Press(d, 1);
    });
    EXPECT_EQ(WorkloadLevelTable[5].Selected[1], 0u);
    EXPECT_EQ(WorkloadLevelTable[5].Selected[0], 1u);
}

TEST_F(WorkloadPrefs, TheDunmarClassHasNineRowsAndLeavesTheOthersAsTheTemplateHasThem) {
    g_ProcessorInfo.CPUSignature = 0x6F6;
    g_ProcessorInfo.CPUModel = 15;
    BuildWorkloadLevelTable();
    ASSERT_EQ(g_LevelCount, 9u);
    EXPECT_STREQ(WorkloadLevelTable[0].Name, "60%");
    EXPECT_EQ(WorkloadLevelTable[8].PowerLevel, 100u);
    Open([&](CWorkloadPrefsDlg& d) {
        EXPECT_EQ(d.text(Box(9, 0)), "50%");
        EXPECT_EQ(d.text(Box(10, 1)), "55%");
        EXPECT_EQ(d.text(Box(11, 2)), "TDP%");
        EXPECT_FALSE(d.enabled(Box(9, 0)));
        Press(d, IDC_CLEAR_ALL);
        Press(d, IDC_SELECT_ALL);
        EXPECT_EQ(d.checked(Box(9, 0)), 0);
        EXPECT_EQ(d.checked(Box(8, 2)), 1);
        Press(d, 2);
    });
}

}  // namespace
