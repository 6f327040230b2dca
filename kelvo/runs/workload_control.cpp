#include "runs/workload_control.h"

#include <string>

#include "hw/processor_check.h"
#include "platform/power.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "runs/run_control.h"
#include "runs/runs_state.h"
#include "runs/workload_levels.h"
#include "runs/workload_processes.h"
#include "sensing/readings_feed.h"
#include "shared/main_window.h"
#include "shared/results_pane.h"
#include "shared/text_format.h"

std::atomic<int> g_WorkloadOn[2];
int g_LastManualLevel = 100;

namespace {

int Combo(std::uint32_t p) {
    return p == 0 ? IDC_CPU0_LEVEL : IDC_CPU1_LEVEL;
}
int Button(std::uint32_t p) {
    return p == 0 ? IDC_CPU0_WORKLOAD : IDC_CPU1_WORKLOAD;
}

}  // namespace

void FillWorkloadCombos() {
    if (!g_MainDlg) return;
    g_MainDlg->reset_content(IDC_CPU0_LEVEL);
    g_MainDlg->reset_content(IDC_CPU1_LEVEL);
    for (std::uint32_t r = 0; r < g_LevelCount; ++r) {
        g_MainDlg->add_string(IDC_CPU0_LEVEL, WorkloadLevelTable[r].Name);
        if (g_ProcessorInfo.DualCore)
            g_MainDlg->add_string(IDC_CPU1_LEVEL, WorkloadLevelTable[r].Name);
    }
}

void SelectManualLevel() {
    if (!g_MainDlg) return;
    int row = 2;
    for (std::uint32_t r = 0; r < g_LevelCount; ++r)
        if (static_cast<int>(WorkloadLevelTable[r].PowerLevel) == g_LastManualLevel) {
            row = static_cast<int>(r);
            break;
        }
    g_MainDlg->set_selection(IDC_CPU0_LEVEL, row);
    g_MainDlg->set_selection(IDC_CPU1_LEVEL, row);
}

void WorkloadStartStop(std::uint32_t p) {
    if (p > 1 || !g_MainDlg) return;
    if (!platform::power::get_system_power_status()) {
        AppendResult(1, "Error reading AC status - Aborting Workload");
        return;
    }
    g_WorkloadOn[p] = !g_WorkloadOn[p];
    if (!g_WorkloadOn[p]) {
        StopWorkload(p);
        PublishEvent(FeedEventKind::LevelStopped, {}, static_cast<int>(p));
        g_MainDlg->enable(Combo(p), true);
        g_MainDlg->set_text(Button(p), "Start");
        return;
    }
    int row = g_MainDlg->selection(Combo(p));
    if (row < 0 || static_cast<std::uint32_t>(row) >= g_LevelCount) {
        platform::ui::message_box(
            {true, ToolCaption, "Unable to read Power Level input value\r\n\r\nPlease try again.",
             platform::ui::Buttons::Ok, platform::ui::Icon::None});
        g_WorkloadOn[p] = !g_WorkloadOn[p];
        return;
    }
    const WorkloadLevel& level = WorkloadLevelTable[row];
    g_LastManualLevel = static_cast<int>(level.PowerLevel);
    if (const BurnixEntries* burnix = BoundBurnix()) burnix->SetPowerLevel(level.PowerLevel);
    AppendResult(1, Stamp(FormatText("  Workload power level: %s", level.Name)));
    if (std::string(level.Name).rfind("TDP", 0) == 0)
        for (const char* warning : {" *** Warning: TDP Workload options specified in this",
                                    " utility are calibrated for mobile products only. Not all",
                                    " units will generate TDP power load when the TDP",
                                    " Workload option is selected. Unit to unit variation",
                                    " may result in less than TDP power load on some",
                                    " units. Power must be measured on each unit."})
            AppendResult(1, Stamp(warning));
    if (StartWorkload(p))
        PublishEvent(FeedEventKind::LevelStarted, level.Name, static_cast<int>(p));
    if (!g_Running) StartStopRun();
    g_MainDlg->enable(Combo(p), false);
    g_MainDlg->set_text(Button(p), "Stop");
}

void ResetWorkloadControlState() {
    g_WorkloadOn[0] = g_WorkloadOn[1] = 0;
    g_LastManualLevel = 100;
}
