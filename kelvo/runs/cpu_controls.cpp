#include "runs/cpu_controls.h"

#include <initializer_list>

#include "hw/processor_check.h"
#include "res/resource_ids.h"
#include "runs/run_control.h"
#include "runs/runs_state.h"
#include "runs/workload_control.h"
#include "sensing/throttle_controls.h"
#include "shared/app_state.h"
#include "shared/main_window.h"
#include "shared/settings.h"

namespace {

constexpr int TestControls[] = {IDC_TEST_PROGRESS_LABEL, IDC_TEST_PROGRESS_LOW,
                                IDC_TEST_PROGRESS_HIGH, IDC_TEST_PROGRESS, IDC_TEST_MODE_GROUP};
constexpr int MonitorControls[] = {
    IDC_CPU0_LEVEL_LABEL,    IDC_CPU1_LEVEL_LABEL,    IDC_CPU0_LEVEL,
    IDC_CPU1_LEVEL,          IDC_CPU0_WORKLOAD,       IDC_CPU1_WORKLOAD,
    IDC_CPU0_CONTROL_GROUP,  IDC_CPU0_THROTTLE_LABEL, IDC_CPU1_THROTTLE_LABEL,
    IDC_CPU0_THROTTLE_LEVEL, IDC_CPU1_THROTTLE_LEVEL, IDC_CPU0_THROTTLE,
    IDC_CPU1_THROTTLE,       IDC_CPU1_CONTROL_GROUP,  IDC_CONTROL_SECTION};

void ShowControls(bool monitor) {
    bool show_monitor = monitor && g_ProcessorCount > 0;
    for (int id : TestControls) g_MainDlg->show(id, !monitor);
    for (int id : MonitorControls) g_MainDlg->show(id, show_monitor);
    if (g_ProcessorInfo.TM)
        for (int id : {IDC_CPU0_TM, IDC_CPU1_TM}) g_MainDlg->show(id, show_monitor);
}

}  // namespace

void ThrottleDialogProc() {
    if (!g_MainDlg) return;
    if (!g_ProcessorInfo.DualCore) {
        for (int id :
             {IDC_CPU1_LEVEL, IDC_CPU1_THROTTLE_LEVEL, IDC_CPU1_WORKLOAD, IDC_CPU1_THROTTLE})
            g_MainDlg->enable(id, false);
        for (int id : {IDC_CPU1_CSTATE, IDC_CPU1_FREQ, IDC_CPU1_TEMP}) {
            g_MainDlg->set_text(id, "--");
            g_MainDlg->enable(id, false);
        }
        g_MainDlg->enable(IDC_CPU1_TM, false);
    }
    if (!(ReadFlags(g_Settings.TestFlags) & MonitorMode)) {
        ShowControls(false);
        return;
    }
    FillWorkloadCombos();
    SelectManualLevel();
    FillThrottleCombos();
    if (!ShowThrottleStates()) return;
    ShowControls(true);
}

void ThrottleStartStop(std::uint32_t p) {
    if (!PressThrottleButton(p)) return;
    if (!g_Running) StartStopRun();
    ShowThrottleEngaged(p);
}
