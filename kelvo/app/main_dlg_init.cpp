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

// The second character is the model number in hexadecimal: 13 is D, giving "6DXh". The results are
// string literals, so callers must not free them.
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

// Only posts the quit with status 1 and then returns, so each caller has to leave OnInitDialog
// itself. Without a front-end it does nothing.
void CMainDlg::Abandon() {
    if (auto* fe = front_end()) fe->post_quit(1);
}

bool CMainDlg::Abandoned() {
    Abandon();
    return false;
}

bool CMainDlg::OnInitDialog() {
    ToolEntries& tool = Tool();
    TakeMainWindow();
    if (!CheckAdministrator(tool)) return Abandoned();
    SetUpWindow();
    ClearSharedTables(tool);
    std::uint32_t driver_version = 0;
    if (!StartSupportDriver(tool, driver_version)) return Abandoned();
    LoadToolSettings(tool);
    if (!CheckProcessor(tool)) return Abandoned();
    tool.SelectWorkloadProgram();
    if (!LoadProcessorApi(tool)) return Abandoned();
    std::uint32_t context = 0;
    if (!InitWorkloadLibrary(tool, context)) return Abandoned();
    ShowProcessorModel(tool);
    OpenPortOutput(tool);
    ReportSystem(tool);
    if (tool.EnumerateClockModulation() != 1) return Abandoned();  // it shows its own message
    ReportPlatform(tool, driver_version, context);
    if (!CheckOperatingSystem()) return Abandoned();
    CaptureOspm(tool);
    if (tool.DetermineTjMax() != 1) return Abandoned();  // it traces its own failure
    ShowFirstReadings(tool);
    StartMonitorIfAsked(tool);
    return true;
}

void CMainDlg::TakeMainWindow() {
    m_BigFont.reset();  // allocated, still empty
    g_MainDlg = this;
}

bool CMainDlg::CheckAdministrator(ToolEntries& tool) {
    if (tool.IsUserAnAdmin()) return true;
    framework_message_box(
        "The administrator login is required to run the tool. Please look at the Known "
        "Issues section in the readme and restart the tool from the administrator login.",
        Buttons::Ok, Icon::Stop);
    return false;
}

// The About item, the results' width, the readouts' big font, no Thermal Monitor seen yet. The
// big and small icons are the template's (IDI_MAINICON).
void CMainDlg::SetUpWindow() {
    if (std::string about = load_string(IDS_ABOUTBOX); !about.empty()) {
        append_system_menu({"", 0, true, true, {}});
        append_system_menu({about, IDM_ABOUTBOX, false, true, {}});
    }
    set_horizontal_extent(IDC_RESULTS, 1024);
    m_BigFont = FontSpec{"Arial", 40, 12, 700};
    for (int id : {IDC_CPU0_FREQ, IDC_CPU1_FREQ, IDC_CPU0_TEMP, IDC_CPU1_TEMP})
        set_font(id, *m_BigFont);
    for (auto& active : m_ThermalMonitorActive) active = 0;
    m_WorkloadHasRun = false;
}

void CMainDlg::ClearSharedTables(ToolEntries& tool) {
    ResetSettingsState();
    tool.StartGraphRecording();
}

bool CMainDlg::StartSupportDriver(ToolEntries& tool, std::uint32_t& version) {
    if (tool.SetupSupportDriver() != 1) {
        StopBox("Failed to setup the driver\n");
        return false;
    }
    if (tool.QueryDriverVersion(&version) != 1) {
        StopBox(
            FormatText("Error accessing the %s driver\r\n\r\nMake sure that %s is in the same "
                       "directory as %s\r\nand login an account that has Administrator "
                       "privileges.",
                       "kelvo", "kelvo.sys", "kelvo.exe"));
        return false;
    }
    return true;
}

void CMainDlg::LoadToolSettings(ToolEntries& tool) {
    SetDefaultSettings(&g_Settings);
    tool.LoadSettings();
}

bool CMainDlg::CheckProcessor(ToolEntries& tool) {
    if (tool.PerformProcessorCheck() == 0) return true;
    TraceMessage("PerformProcessorCheck returns Incorrect Processor.");
    StopBox("Invalid Processor\r\n\r\nTerminating Tool.");
    return false;
}

// The processor API library and the processor count, which the tables cap.
bool CMainDlg::LoadProcessorApi(ToolEntries& tool) {
    if (!tool.ProcessorApiLoaded() && tool.InitPollexPointers() != 1) {
        framework_message_box("Error loading Zelka.dll", Buttons::Ok, Icon::Stop);
        return false;
    }
    g_ProcessorCount = 0;
    if (tool.GetProcessorCount(&g_ProcessorCount) != 0)
        TraceMessage("Could not get processor count");
    if (g_ProcessorCount > MaxProcessors) g_ProcessorCount = MaxProcessors;  // the tables hold 32
    return true;
}

// The workload library, told whether the processor is a mobile one, and its level table.
bool CMainDlg::InitWorkloadLibrary(ToolEntries& tool, std::uint32_t& context) {
    context = tool.ProcessorIsMobile() ? 1 : 0;
    if (std::uint32_t r = tool.BurnixInit(&context); r != 0) {
        StopBox(FormatText("Error 0x%x initializing support library\r\n\r\nTerminating Tool.", r));
        framework_message_box("Error initializing Burnix Library", Buttons::Ok, Icon::Stop);
        return false;
    }
    tool.BuildWorkloadLevelTable();
    return true;
}

void CMainDlg::ShowProcessorModel(ToolEntries& tool) {
    if (auto model = tool.SavrinModel()) {
        set_text(IDC_PROCESSOR_NAME, "Savrin M");
        set_text(IDC_CPUID_MODEL, ModelCodeText(*model));
    }
}

void CMainDlg::OpenPortOutput(ToolEntries& tool) {
    if (ReadFlags(g_Settings.OutputFlags) & ParallelPortOutput) tool.OpenLogPort();
}

void CMainDlg::ReportSystem(ToolEntries& tool) {
    tool.ReportToolVersion();
    tool.ReportProcessorName();
    g_OsCode = tool.ReportOsVersion();
}

// No C-states on the classified system; the driver, the power source and the library's context.
void CMainDlg::ReportPlatform(ToolEntries& tool, std::uint32_t driver_version,
                              std::uint32_t context) {
    if (g_OsCode == 32) {
        set_text(IDC_CPU0_CSTATE, "--");
        set_text(IDC_CPU1_CSTATE, "--");
    }
    tool.ReportDriverVersion(driver_version);
    tool.ReportPowerSource();
    AppendResult(2, FormatText("Workload library returns Context: 0x%x", context));
}

bool CMainDlg::CheckOperatingSystem() {
    if (g_OsCode >= 8) return true;
    StopBox("Invalid Operating System\r\n\r\nTerminating Tool.");
    return false;
}

// The OSPM configurations as start-up found them: what the tool restores on its way out.
void CMainDlg::CaptureOspm(ToolEntries& tool) {
    AppendResult(2,
                 FormatText("Polling Period: %d mSec.", static_cast<int>(g_Settings.PollPeriod)));
    tool.CaptureOspmConfigurations();
    m_OspmCaptured = true;
    set_text(IDC_MAX_FREQUENCY, FormatText("%d Mhz", static_cast<int>(tool.DefaultMaxFrequency())));
}

// The first readings, the start button's label and the throttle controls; the "Debug" menu
// removed.
void CMainDlg::ShowFirstReadings(ToolEntries& tool) {
    tool.ShowInitialReadings();
    tool.UpdateStartButtonLabel();
    tool.ThrottleDialogProc();
    delete_menu_position(2);
}

void CMainDlg::StartMonitorIfAsked(ToolEntries& tool) {
    if (ReadFlags(g_Settings.TestFlags) & MonitorMode) tool.StartStopRun();
}

void CMainDlg::OnDestroy() {
    ToolEntries& tool = Tool();
    tool.StopWorkerThreads();  // a close path stopped them already; this makes sure of it
    StopWorkloadLibrary(tool);
    RestorePlatform(tool);
    ReleaseDrivers(tool);
    ReleaseWindowResources(tool);
}

void CMainDlg::StopWorkloadLibrary(ToolEntries& tool) {
    TraceMessage("Calling BurnixStop()");
    if (tool.BurnixStopBound())
        for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) tool.BurnixStop(p);
    TraceMessage("Calling BurnixExit()");
    if (tool.BurnixExitBound()) tool.BurnixExit();
    TraceMessage("Unloading Libraries");
}

// The log port closed, the default OSPM settings back when they were captured, modulation off.
void CMainDlg::RestorePlatform(ToolEntries& tool) {
    tool.CloseLogPort();
    if (m_OspmCaptured) tool.ApplyDefaultOspmSettings();
    if (g_ModulationEngaged)
        for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) tool.DisengageThrottle(p);
}

void CMainDlg::ReleaseDrivers(ToolEntries& tool) {
    tool.ReleaseProcessorApi();
    tool.ReleaseSupportDriver();
}

void CMainDlg::ReleaseWindowResources(ToolEntries& tool) {
    m_BigFont.reset();
    tool.ReleaseMonitorZoneBuffer();
}
