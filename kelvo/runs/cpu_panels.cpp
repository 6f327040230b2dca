#include "runs/cpu_panels.h"

#include <algorithm>

#include "hw/processor_check.h"
#include "res/resource_ids.h"
#include "runs/processor_reading.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/log_port.h"
#include "shared/app_state.h"
#include "shared/main_window.h"
#include "shared/run_guard.h"
#include "shared/text_format.h"

namespace {

void SetText(int id, const std::string& text) {
    if (g_MainDlg) g_MainDlg->set_text(id, text);
}

}  // namespace

std::string CStateText(int state) {
    if (state == 0) return "C0/C1";
    if (state == 1 || state == 2) return FormatText("C%d", state + 1);
    return "--";
}

std::string CStateChangeText(int state) {
    return "[" + CStateText(state) + "]";
}

void ShowFrequency(std::uint32_t processor, std::uint32_t mhz) {
    if (processor < 2)
        SetText(processor == 0 ? IDC_CPU0_FREQ : IDC_CPU1_FREQ,
                FormatText("%d", static_cast<int>(mhz)));
}

void ShowDts(std::uint32_t processor, std::optional<int> celsius) {
    if (processor < 2)
        SetText(processor == 0 ? IDC_CPU0_TEMP : IDC_CPU1_TEMP, TemperatureText(celsius));
}

void ShowCState(int state, int cpu) {
    if (g_ProcessorInfo.MultiThreading || cpu > 1) return;
    SetText(cpu == 0 ? IDC_CPU0_CSTATE : IDC_CPU1_CSTATE, CStateText(state));
}

void MarkThermalMonitor(std::uint32_t processor, bool active) {
    if (g_MainDlg && processor < MaxProcessors)
        g_MainDlg->m_ThermalMonitorActive[processor] = active ? 1 : 0;
}

void ShowThermalMonitor(std::uint32_t processor, bool active) {
    MarkThermalMonitor(processor, active);
    if (processor < 2)
        SetText(processor == 0 ? IDC_CPU0_TM : IDC_CPU1_TM,
                active ? "Thermal Monitor Active" : "Thermal Monitor Idle");
}

void ShowZoneTemperature(int degrees) {
    SetText(IDC_ZONE_TEMP, FormatText("%d°C", degrees));
    if (degrees != 0) WriteTemperatureToPort(degrees);
}

void MarkThermalMonitors(RunGuard& run) {
    if (!g_ProcessorInfo.TM) return;
    for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) {
        bool active = ReadThermalMonitor(i);
        run.Emit([&] { MarkThermalMonitor(i, active); });
    }
}

void ClearPanels() {
    SetText(IDC_CPU0_TEMP, "--");
    SetText(IDC_CPU1_TEMP, "--");
    if (g_ProcessorCount > 0) SetText(IDC_CPU0_FREQ, "--");
    if (g_ProcessorCount > 1) SetText(IDC_CPU1_FREQ, "--");
    for (std::uint32_t i = 0; i < g_ProcessorCount; ++i) ShowCState(-1, static_cast<int>(i));
    ShowZoneTemperature(0);
}
