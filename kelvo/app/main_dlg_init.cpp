// Start-up of the main dialog, in its fixed order; a failing step abandons start-up and the
// teardown then runs on what was set up.
#include <cstring>

#include "app/main_dlg.h"
#include "app/tool_entries.h"
#include "ospm/ospm_state.h"
#include "platform/ui/front_end.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/sensing_state.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

namespace {

using namespace platform::ui;

void StopBox(const std::string& text) {
    message_box({true, ToolCaption, text, Buttons::Ok, Icon::Stop});
}

}  // namespace

const char* ModelCodeText(std::uint32_t model) {
    switch (model) {
        case 6:
            return "66Xh";
        case 9:
            return "69Xh";
        case 13:
            return "6DXh";
        case 14:
            return "6EXh";
        case 15:
            return "6FXh";
        default:
            return "Unknown";
    }
}

void CMainDlg::Abandon() {
    if (auto* fe = front_end()) fe->post_quit(1);
}

bool CMainDlg::OnInitDialog() {
    ToolEntries& tool = Tool();
    m_BigFont.reset();            // 1: allocated, still empty
    g_MainDlg = this;             // 3
    if (!tool.IsUserAnAdmin()) {  // 4
        framework_message_box(
            "The administrator login is required to run the tool. Please look at the Known "
            "Issues section in the readme and restart the tool from the administrator login.",
            Buttons::Ok, Icon::Stop);
        Abandon();
        return false;
    }
    if (std::string about = load_string(IDS_ABOUTBOX); !about.empty()) {  // 5
        append_system_menu({"", 0, true, true, {}});
        append_system_menu({about, IDM_ABOUTBOX, false, true, {}});
    }
    // 6: the big and small icons are the template's icon 103.
    set_horizontal_extent(IDC_RESULTS, 1024);                                    // 7
    m_BigFont = FontSpec{"Arial", 40, 12, 700};                                  // 8
    for (int id : {IDC_CPU0_FREQ, IDC_CPU1_FREQ, IDC_CPU0_TEMP, IDC_CPU1_TEMP})  // 9
        set_font(id, *m_BigFont);
    for (auto& active : m_ThermalMonitorActive) active = 0;  // 10
    m_WorkloadHasRun = false;
    ResetSettingsState();  // 11 (the other tables with their parts)
    tool.StartGraphRecording();

    if (tool.SetupSupportDriver() != 1) {  // 12
        StopBox("Failed to setup the driver\n");
        Abandon();
        return false;
    }
    std::uint32_t driver_version = 0;  // 13
    if (tool.QueryDriverVersion(&driver_version) != 1) {
        StopBox(
            FormatText("Error accessing the %s driver\r\n\r\nMake sure that %s is in the same "
                       "directory as %s\r\nand login an account that has Administrator "
                       "privileges.",
                       "kelvo", "kelvo.sys", "kelvo.exe"));
        Abandon();
        return false;
    }
    SetDefaultSettings(&g_Settings);          // 14
    tool.LoadSettings();                      // 15
    if (tool.PerformProcessorCheck() != 0) {  // 16
        TraceMessage("PerformProcessorCheck returns Incorrect Processor.");
        StopBox("Invalid Processor\r\n\r\nTerminating Tool.");
        Abandon();
        return false;
    }
    tool.SelectWorkloadProgram();                                        // 17
    if (!tool.ProcessorApiLoaded() && tool.InitPollexPointers() != 1) {  // 18
        framework_message_box("Error loading Zelka.dll", Buttons::Ok, Icon::Stop);
        Abandon();
        return false;
    }
    g_ProcessorCount = 0;  // 19
    if (tool.GetProcessorCount(&g_ProcessorCount) != 0)
        TraceMessage("Could not get processor count");
    if (g_ProcessorCount > MaxProcessors) g_ProcessorCount = MaxProcessors;  // the tables hold 32
    std::uint32_t context = tool.ProcessorIsMobile() ? 1 : 0;                // 20
    if (std::uint32_t r = tool.BurnixInit(&context); r != 0) {
        StopBox(FormatText("Error 0x%x initializing support library\r\n\r\nTerminating Tool.", r));
        framework_message_box("Error initializing Burnix Library", Buttons::Ok, Icon::Stop);
        Abandon();
        return false;
    }
    tool.BuildWorkloadLevelTable();         // 21
    if (auto model = tool.SavrinModel()) {  // 22
        set_text(IDC_PROCESSOR_NAME, "Savrin M");
        set_text(IDC_CPUID_MODEL, ModelCodeText(*model));
    }
    if (ReadFlags(g_Settings.OutputFlags) & ParallelPortOutput) tool.OpenLogPort();  // 23
    tool.ReportToolVersion();                                                        // 24
    tool.ReportProcessorName();
    g_OsCode = tool.ReportOsVersion();
    if (tool.EnumerateClockModulation() != 1) {  // 25: it shows its own message
        Abandon();
        return false;
    }
    if (g_OsCode == 32) {  // 26
        set_text(IDC_CPU0_CSTATE, "--");
        set_text(IDC_CPU1_CSTATE, "--");
    }
    tool.ReportDriverVersion(driver_version);  // 27
    tool.ReportPowerSource();
    AppendResult(2, FormatText("Workload library returns Context: 0x%x", context));  // 28
    if (g_OsCode < 8) {                                                              // 29
        StopBox("Invalid Operating System\r\n\r\nTerminating Tool.");
        Abandon();
        return false;
    }
    AppendResult(
        2, FormatText("Polling Period: %d mSec.", static_cast<int>(g_Settings.PollPeriod)));  // 30
    tool.CaptureOspmConfigurations();                                                         // 31
    m_OspmCaptured = true;
    set_text(IDC_MAX_FREQUENCY, FormatText("%d Mhz", static_cast<int>(tool.DefaultMaxFrequency())));
    if (tool.DetermineTjMax() != 1) {  // 32: traced by its part only
        Abandon();
        return false;
    }
    tool.ShowInitialReadings();     // 33
    tool.UpdateStartButtonLabel();  // 34
    tool.ThrottleDialogProc();
    delete_menu_position(2);                                                 // 35: the "Debug" menu
    if (ReadFlags(g_Settings.TestFlags) & MonitorMode) tool.StartStopRun();  // 36
    return true;                                                             // 37
}

void CMainDlg::OnDestroy() {
    ToolEntries& tool = Tool();
    tool.StopWorkerThreads();  // a close path stopped them already; this makes sure of it
    TraceMessage("Calling BurnixStop()");  // 1
    if (tool.BurnixStopBound())
        for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) tool.BurnixStop(p);
    TraceMessage("Calling BurnixExit()");  // 2
    if (tool.BurnixExitBound()) tool.BurnixExit();
    TraceMessage("Unloading Libraries");                  // 3
    tool.CloseLogPort();                                  // 4
    if (m_OspmCaptured) tool.ApplyDefaultOspmSettings();  // 5
    if (g_ModulationEngaged)                              // 6
        for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) tool.DisengageThrottle(p);
    tool.ReleaseProcessorApi();       // 7
    tool.ReleaseSupportDriver();      // 8
    m_BigFont.reset();                // 9
    tool.ReleaseMonitorZoneBuffer();  // 10
}
