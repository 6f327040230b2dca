// Start-up of the main dialog, in its fixed order; a failing step abandons start-up and the
// teardown then runs on what was set up.
#include <cstring>

#include "app/main_dlg.h"
#include "app/part_entries.h"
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

// Success is reported in two ways here: the driver, API, clock modulation and TjMax steps return 1
// for success, while the processor check, the processor count and BurnixInit return 0. Check which
// one applies before changing a test.
bool CMainDlg::OnInitDialog() {
    PartEntries& parts = Parts();
    m_BigFont.reset();             // 1: allocated, still empty
    g_MainDlg = this;              // 3
    if (!parts.IsUserAnAdmin()) {  // 4
        framework_message_box(
            "The administrator login is required to run the tool. Please look at the Known "
            "Issues section in the readme and restart the tool from the administrator login.",
            Buttons::Ok, Icon::Stop);
        Abandon();
        return false;
    }
    // The separator and the About entry are added together, so a missing string leaves no stray
    // separator in the menu.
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
    parts.StartGraphRecording();

    if (parts.SetupSupportDriver() != 1) {  // 12
        StopBox("Failed to setup the driver\n");
        Abandon();
        return false;
    }
    std::uint32_t driver_version = 0;  // 13
    if (parts.QueryDriverVersion(&driver_version) != 1) {
        StopBox(
            FormatText("Error accessing the %s driver\r\n\r\nMake sure that %s is in the same "
                       "directory as %s\r\nand login an account that has Administrator "
                       "privileges.",
                       "kelvo", "kelvo.sys", "kelvo.exe"));
        Abandon();
        return false;
    }
    // Defaults go in first, so a value the load does not set still has one. Steps that read
    // g_Settings, such as the log port, the polling period and the automatic start, have to stay
    // below the load.
    SetDefaultSettings(&g_Settings);           // 14
    parts.LoadSettings();                      // 15
    if (parts.PerformProcessorCheck() != 0) {  // 16
        TraceMessage("PerformProcessorCheck returns Incorrect Processor.");
        StopBox("Invalid Processor\r\n\r\nTerminating Tool.");
        Abandon();
        return false;
    }
    parts.SelectWorkloadProgram();                                         // 17
    // An API that is already loaded skips InitPollexPointers, so the message appears only when
    // loading was tried and failed.
    if (!parts.ProcessorApiLoaded() && parts.InitPollexPointers() != 1) {  // 18
        framework_message_box("Error loading Zelka.dll", Buttons::Ok, Icon::Stop);
        Abandon();
        return false;
    }
    // Zeroed first, so a failing call that writes nothing leaves 0 and the per-processor loops in
    // OnDestroy do nothing. A failure here is only traced and start-up goes on.
    g_ProcessorCount = 0;  // 19
    if (parts.GetProcessorCount(&g_ProcessorCount) != 0)
        TraceMessage("Could not get processor count");
    // A count of 40 becomes 32, since the later loops use this count for their processor numbers.
    if (g_ProcessorCount > MaxProcessors) g_ProcessorCount = MaxProcessors;  // the tables hold 32
    // Passed by address, so the context reported further down is the value held after BurnixInit,
    // not necessarily the 0 or 1 chosen here.
    std::uint32_t context = parts.ProcessorIsMobile() ? 1 : 0;               // 20
    if (std::uint32_t r = parts.BurnixInit(&context); r != 0) {
        StopBox(FormatText("Error 0x%x initializing support library\r\n\r\nTerminating Tool.", r));
        framework_message_box("Error initializing Burnix Library", Buttons::Ok, Icon::Stop);
        Abandon();
        return false;
    }
    parts.BuildWorkloadLevelTable();         // 21
    // Without a model both fields keep the text they had.
    if (auto model = parts.SavrinModel()) {  // 22
        set_text(IDC_PROCESSOR_NAME, "Savrin M");
        set_text(IDC_CPUID_MODEL, ModelCodeText(*model));
    }
    if (ReadFlags(g_Settings.OutputFlags) & ParallelPortOutput) parts.OpenLogPort();  // 23
    parts.ReportToolVersion();                                                        // 24
    parts.ReportProcessorName();
    g_OsCode = parts.ReportOsVersion();
    if (parts.EnumerateClockModulation() != 1) {  // 25: it shows its own message
        Abandon();
        return false;
    }
    if (g_OsCode == 32) {  // 26
        set_text(IDC_CPU0_CSTATE, "--");
        set_text(IDC_CPU1_CSTATE, "--");
    }
    parts.ReportDriverVersion(driver_version);  // 27
    parts.ReportPowerSource();
    AppendResult(2, FormatText("Workload library returns Context: 0x%x", context));  // 28
    // Uses the code stored by the version report above, so it cannot move before that. The driver
    // and workload library are already set up by now, and OnDestroy releases them after this exit.
    if (g_OsCode < 8) {                                                              // 29
        StopBox("Invalid Operating System\r\n\r\nTerminating Tool.");
        Abandon();
        return false;
    }
    AppendResult(
        2, FormatText("Polling Period: %d mSec.", static_cast<int>(g_Settings.PollPeriod)));  // 30
    parts.CaptureOspmConfigurations();                                                        // 31
    // Set only after the capture, because OnDestroy applies the default OSPM settings on the
    // strength of it. Stopping at step 29 leaves it false; stopping at step 32 finds it true.
    m_OspmCaptured = true;
    set_text(IDC_MAX_FREQUENCY,
             FormatText("%d Mhz", static_cast<int>(parts.DefaultMaxFrequency())));
    if (parts.DetermineTjMax() != 1) {  // 32: traced by its part only
        Abandon();
        return false;
    }
    parts.ShowInitialReadings();     // 33
    parts.UpdateStartButtonLabel();  // 34
    parts.ThrottleDialogProc();
    delete_menu_position(2);  // 35: the "Debug" menu
    // Comes last, when the readings and the button's label are in place. The console's test and
    // info commands clear MonitorMode and so reach this point without starting a run.
    if (ReadFlags(g_Settings.TestFlags) & MonitorMode) parts.StartStopRun();  // 36
    return true;                                                              // 37
}

// Also has to cope with a start-up that stopped half-way, hence the tests for bound functions,
// captured settings and engaged modulation. The order matters: worker threads stop first, each
// processor's workload stops before the library exits, and the power settings and modulation are
// put back while the processor API and the driver are still held.
void CMainDlg::OnDestroy() {
    PartEntries& parts = Parts();
    parts.StopWorkerThreads();  // a close path stopped them already; this makes sure of it
    TraceMessage("Calling BurnixStop()");  // 1
    if (parts.BurnixStopBound())
        for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) parts.BurnixStop(p);
    TraceMessage("Calling BurnixExit()");  // 2
    if (parts.BurnixExitBound()) parts.BurnixExit();
    TraceMessage("Unloading Libraries");                   // 3
    parts.CloseLogPort();                                  // 4
    if (m_OspmCaptured) parts.ApplyDefaultOspmSettings();  // 5
    if (g_ModulationEngaged)                               // 6
        for (std::uint32_t p = 0; p < g_ProcessorCount; ++p) parts.DisengageThrottle(p);
    parts.ReleaseProcessorApi();       // 7
    parts.ReleaseSupportDriver();      // 8
    m_BigFont.reset();                 // 9
    parts.ReleaseMonitorZoneBuffer();  // 10
}
