#include "app/part_entries.h"

#include "platform/admin.h"

namespace {

// Building the table during static initialisation only stores lambdas; none of the parts is called
// until an entry is invoked.
PartEntries g_Parts = DefaultPartEntries();

}  // namespace

PartEntries DefaultPartEntries() {
    PartEntries p;
    p.IsUserAnAdmin = [] { return platform::admin::user_is_admin(); };
    p.SetupSupportDriver = [] { return 1; };
    p.QueryDriverVersion = [](std::uint32_t* version) {
        *version = 0;
        return 1;
    };
    p.PerformProcessorCheck = [] { return 0u; };
    p.SelectWorkloadProgram = [] {};
    p.ProcessorApiLoaded = [] { return true; };
    p.InitPollexPointers = [] { return 1; };
    p.GetProcessorCount = [](std::uint32_t*) { return 0u; };
    p.ProcessorIsMobile = [] { return false; };
    p.BurnixInit = [](std::uint32_t*) { return 0u; };
    p.BuildWorkloadLevelTable = [] {};
    p.SavrinModel = [] { return std::optional<std::uint32_t>(); };
    p.OpenLogPort = [] {};
    p.ReportToolVersion = [] {};
    p.ReportProcessorName = [] {};
    p.ReportOsVersion = [] { return 8u; };  // a supported system until the OS report is built
    p.EnumerateClockModulation = [] { return 1; };
    p.ReportDriverVersion = [](std::uint32_t) {};
    p.ReportPowerSource = [] {};
    p.CaptureOspmConfigurations = [] {};
    p.DefaultMaxFrequency = [] { return 0u; };
    p.DetermineTjMax = [] { return 1; };
    p.ShowInitialReadings = [] {};
    p.UpdateStartButtonLabel = [] {};
    p.ThrottleDialogProc = [] {};
    p.BurnixStopBound = [] { return false; };
    p.BurnixStop = [](std::uint32_t) {};
    p.BurnixExitBound = [] { return false; };
    p.BurnixExit = [] {};
    p.CloseLogPort = [] {};
    p.ApplyDefaultOspmSettings = [] {};
    p.DisengageThrottle = [](std::uint32_t) {};
    p.ReleaseProcessorApi = [] {};
    p.ReleaseSupportDriver = [] {};
    p.ReleaseMonitorZoneBuffer = [] {};
    p.StartStopMonitor = [] {};
    p.StartStopTest = [] {};
    p.StartStopLogging = [] {};
    p.WorkloadStartStop = [](std::uint32_t) {};
    p.ThrottleStartStop = [](std::uint32_t) {};
    p.SetupTestProgress = [](std::uint32_t) {};
    p.OnOspmSettings = [] {};
    p.ShowAllOspmSettings = [] {};
    p.OnOutputPreferences = [] {};
    p.RunAdvancedPreferences = [] {};
    p.OnDtsInfo = [] {};
    p.CreateThermalZoneDlg = [](CMainDlg&) {};
    p.DualCore = [] { return false; };
    return p;
}

PartEntries& Parts() { return g_Parts; }

void ResetPartEntries() { g_Parts = DefaultPartEntries(); }
