#include "testing/cpu_panels.h"

#include "hw/processor_check.h"
#include "res/resource_ids.h"
#include "sensing/log_port.h"
#include "shared/main_window.h"
#include "shared/text_format.h"

namespace {

void SetText(int id, const std::string& text) {
    if (g_MainDlg) g_MainDlg->set_text(id, text);
}

}  // namespace

std::string CStateText(int state) {
    if (state == 0) return "C0/C1";
    // The state number is zero-based: 1 gives "C2" and 2 gives "C3".
    if (state == 1 || state == 2) return FormatText("C%d", state + 1);
    return "--";
}

std::string CStateChangeText(int state) {
    return "[" + CStateText(state) + "]";
}

void ShowCState(int state, int cpu) {
    if (g_ProcessorInfo.MultiThreading || cpu > 1) return;
    SetText(cpu == 0 ? IDC_CPU0_CSTATE : IDC_CPU1_CSTATE, CStateText(state));
}

void ShowZoneTemperature(int degrees) {
    SetText(IDC_ZONE_TEMP, FormatText("%d°C", degrees));
    // Zero stands for no reading, so it is shown but not sent to the port.
    if (degrees != 0) WriteTemperatureToPort(degrees);
}
