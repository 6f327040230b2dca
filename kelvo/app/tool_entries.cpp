#include "app/tool_entries.h"

#include "app/advanced_prefs_dlg.h"
#include "app/output_prefs_dlg.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "hw/support_protocol.h"
#include "hw/workload_select.h"
#include "ospm/ospm_settings.h"
#include "ospm/ospm_settings_dlg.h"
#include "ospm/power_report.h"
#include "ospm/system_info.h"
#include "platform/admin.h"
#include "platform/ui/front_end.h"
#include "runs/cpu_controls.h"
#include "runs/monitor.h"
#include "runs/run_control.h"
#include "runs/workload_control.h"
#include "runs/workload_levels.h"
#include "runs/workload_processes.h"
#include "runs/workload_test_runner.h"
#include "sensing/clock_modulation.h"
#include "sensing/data_log.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/dts_info_dlg.h"
#include "sensing/graph_dlg.h"
#include "sensing/graph_recorder.h"
#include "sensing/log_port.h"
#include "sensing/thermal_zone_dlg.h"
#include "sensing/thermal_zones.h"
#include "shared/main_window.h"
#include "shared/settings.h"
#include "shared/settings_store.h"

namespace {

ToolEntries g_ToolEntries = DefaultToolEntries();

}  // namespace

ToolEntries DefaultToolEntries() {
    ToolEntries p;
    p.IsUserAnAdmin = [] { return platform::admin::user_is_admin(); };
    p.SetupSupportDriver = [] { return SetupSupportDriver(); };
    p.QueryDriverVersion = [](std::uint32_t* version) { return QueryDriverVersion(version); };
    p.LoadSettings = [] { LoadSettings(&g_Settings); };
    p.PerformProcessorCheck = [] { return PerformProcessorCheck(&g_ProcessorInfo); };
    p.SelectWorkloadProgram = [] { SelectWorkloadProgram(&g_ProcessorInfo); };
    p.ProcessorApiLoaded = [] { return g_ProcessorApi.Library != nullptr; };
    p.InitPollexPointers = [] { return InitPollexPointers(); };
    p.GetProcessorCount = [](std::uint32_t* count) { return CallGetProcessorCount(count); };
    p.ProcessorIsMobile = [] { return g_ProcessorInfo.Mobile != 0; };
    p.BurnixInit = [](std::uint32_t* context) {
        const BurnixEntries* burnix = BoundBurnix();
        return burnix ? burnix->Init(context) : 0u;
    };
    p.BuildWorkloadLevelTable = [] { BuildWorkloadLevelTable(); };
    p.SavrinModel = [] {
        return g_ProcessorInfo.IsSavrinM ? std::optional<std::uint32_t>(g_ProcessorInfo.CPUModel)
                                         : std::nullopt;
    };
    p.OpenLogPort = [] { OpenLogPort(); };
    p.ReportToolVersion = [] { ReportToolVersion(); };
    p.ReportProcessorName = [] { ReportProcessorName(); };
    p.ReportOsVersion = [] { return ReportOsVersion(); };
    p.EnumerateClockModulation = [] { return EnumerateClockModulation(g_ProcessorInfo); };
    p.ReportDriverVersion = [](std::uint32_t version) { ReportDriverVersion(version); };
    p.ReportPowerSource = [] { ReportPowerSource(); };
    p.CaptureOspmConfigurations = [] { CaptureOspmConfigurations(); };
    p.DefaultMaxFrequency = [] { return DefaultOspmSettings.MaxMhz; };
    p.DetermineTjMax = [] { return DetermineTjMax(); };
    p.ShowInitialReadings = [] {
        // The first readings begin with the test's progress bar, through its own entry.
        Tool().SetupTestProgress(ReadFlags(g_Settings.TestFlags));
        ShowInitialReadings();
    };
    p.UpdateStartButtonLabel = [] { UpdateStartButtonLabel(); };
    p.ThrottleDialogProc = [] { ThrottleDialogProc(); };
    p.StopWorkerThreads = [] {
        StopMonitorThread();
        StopTestThreads();
    };
    p.BurnixStopBound = [] { return BoundBurnix() != nullptr; };
    p.BurnixStop = [](std::uint32_t processor) { BoundBurnix()->Stop(processor); };
    p.BurnixExitBound = [] { return BoundBurnix() != nullptr; };
    p.BurnixExit = [] { BoundBurnix()->Exit(); };
    p.CloseLogPort = [] { CloseLogPort(); };
    p.ApplyDefaultOspmSettings = [] { return ApplyDefaultOspmSettings(); };
    p.DisengageThrottle = [](std::uint32_t processor) { DisengageThrottle(processor); };
    p.ReleaseProcessorApi = [] { ReleaseProcessorApi(); };
    p.ReleaseSupportDriver = [] { ReleaseSupportDriver(); };
    p.ReleaseMonitorZoneBuffer = [] {
        StopMonitorThread();    // the thread holds the zone buffer
        CloseThermalZoneDlg();  // owned windows go with the main window
        CloseGraphDlg();
    };
    p.StartStopRun = [] { StartStopRun(); };
    p.StartStopLogging = [] { ToggleLogging(); };
    p.WorkloadStartStop = [](std::uint32_t processor) { WorkloadStartStop(processor); };
    p.ThrottleStartStop = [](std::uint32_t processor) { ThrottleStartStop(processor); };
    p.SetupTestProgress = [](std::uint32_t flags) { SetupTestProgress(flags); };
    p.OnOspmSettings = [] { RunOspmSettingsDialog(); };
    p.ShowAllOspmSettings = [] { ShowAllOspmSettings(); };
    p.OnOutputPreferences = [] { RunOutputPreferences(); };
    p.RunAdvancedPreferences = [] { RunAdvancedPreferencesDialog(); };
    p.OnDtsInfo = [] {
        CDtsInfoDlg dialog;
        if (auto* fe = platform::ui::front_end()) fe->run_modal(dialog);
    };
    p.CreateThermalZoneDlg = [](CMainWindow& owner) { OpenThermalZoneDlg(&owner); };
    p.OnTemperatureGraph = [](CMainWindow& owner) { OpenGraphDlg(&owner); };
    p.StartGraphRecording = [] { StartSessionGraph(); };
    p.DualCore = [] { return g_ProcessorInfo.DualCore != 0; };
    return p;
}

ToolEntries& Tool() {
    return g_ToolEntries;
}

void ResetToolEntries() {
    g_ToolEntries = DefaultToolEntries();
}
