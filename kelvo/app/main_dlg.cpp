// The main window's routing table and the handlers that belong to the shell.
#include "app/main_dlg.h"

#include <cstdio>
#include <filesystem>

#include "app/about_dlg.h"
#include "app/help_file.h"
#include "app/results_file.h"
#include "app/tool_entries.h"
#include "platform/help.h"
#include "platform/os.h"
#include "platform/ui/front_end.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "runs/runs_state.h"
#include "sensing/sensing_state.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"

namespace {

using namespace platform::ui;

// OnThermalZoneInfo also finds an open window by this exact text, so it must equal the title the
// zone window shows; otherwise a further click would create another window.
constexpr const char* ThermalZoneInfoTitle = "KELVO - Thermal Zone Info";
constexpr Rgb Red{255, 0, 0}, Green{0, 255, 0}, Cyan{0, 200, 200}, White{255, 255, 255};

}  // namespace

CMainDlg::CMainDlg() : CMainWindow(MainDialogTemplate()) {
    auto command = [this](int id, std::function<void()> f) {
        route(MessageKind::Command, id, [f = std::move(f)](const Message&) { f(); });
    };
    route(MessageKind::InitDialog, -1, [this](const Message&) { OnInitDialog(); });
    // The routing table, in order.
    route(MessageKind::SysCommand, -1, [this](const Message& m) { OnSysCommand(m); });
    route(MessageKind::Paint, -1, [this](const Message&) { OnPaint(); });
    route(MessageKind::QueryDragIcon, -1, [](const Message&) {});  // the template's icon
    command(ID_OSPM_SETTINGS, [] { Tool().OnOspmSettings(); });
    command(ID_OUTPUT_PREFERENCES, [] { Tool().OnOutputPreferences(); });
    command(ID_ADVANCED_PREFERENCES, [this] { OnAdvancedPreferences(); });
    command(ID_THERMAL_ZONE_INFO, [this] { OnThermalZoneInfo(); });
    command(IDC_CPU0_WORKLOAD, [] { Tool().WorkloadStartStop(0); });
    command(IDC_CPU0_THROTTLE, [] { Tool().ThrottleStartStop(0); });
    command(ID_HELP_ABOUT, [this] { OnAbout(); });
    command(ID_HELP_CONTENTS, [this] { OnHelpContents(); });
    command(ID_FILE_EXIT, [this] { OnExit(kIdOk); });
    command(IDC_OUTPUT_RESULTS, [] { OutputResults(&g_Settings); });
    command(ID_OUTPUT_RESULTS, [] { OutputResults(&g_Settings); });
    command(ID_CLEAR_RESULTS, [] { ClearResults(); });
    route(MessageKind::Destroy, -1, [this](const Message&) { OnDestroy(); });
    command(ID_SHOW_OSPM_SETTINGS, [] { Tool().ShowAllOspmSettings(); });
    command(IDC_CPU1_WORKLOAD, [] { Tool().WorkloadStartStop(1); });
    command(IDC_CPU1_THROTTLE, [] { Tool().ThrottleStartStop(1); });
    route(MessageKind::CtlColor, -1, [this](const Message& m) { OnCtlColor(m); });
    command(ID_DTS_INFO, [] { Tool().OnDtsInfo(); });
    command(ID_TEMPERATURE_GRAPH, [this] { Tool().OnTemperatureGraph(*this); });
    command(IDC_START_STOP, [] { Tool().StartStopRun(); });
    command(IDC_START_LOGGING, [] { Tool().StartStopLogging(); });
    route(MessageKind::Help, -1, [this](const Message& m) { OnHelpInfo(m); });
    // Escape, the close box and the system menu's Close end the dialog like Exit.
    command(kIdCancel, [this] { OnExit(kIdCancel); });
}

void CMainDlg::OnSysCommand(const Message& message) {
    set_title(ToolCaption);  // the monitor writes readings into the title while minimised
    // The low four bits of a system command are reserved for the system's own use, so they are
    // masked off before the comparison. IDM_ABOUTBOX must therefore have those bits clear.
    if ((message.param & 0xFFF0) == IDM_ABOUTBOX)
        OnAbout();
    else
        default_handling(message);
}

IconPosition MinimisedIconPosition(int client_width, int client_height, int icon_width,
                                   int icon_height) {
    // Adding 1 before halving rounds an odd margin up: a client width of 101 and an icon width of
    // 32 give (69 + 1) / 2 = 35.
    return {(client_width - icon_width + 1) / 2, (client_height - icon_height + 1) / 2};
}

void CMainDlg::OnPaint() {
    // The front-end draws the minimised window's icon from the template at
    // MinimisedIconPosition; a shown window is painted by the framework.
}

void CMainDlg::OnExit(int result) {
    end_dialog(result);
    if (g_Running) Tool().StartStopRun();  // a running operation stops before the window goes
}

void CMainDlg::OnAbout() {
    CAboutDlg about;
    if (auto* fe = front_end()) fe->run_modal(about);
}

void CMainDlg::OnHelpContents() {
    if (platform::help::show_contents(HelpFilePath())) return;
    // The box says only that it failed; whoever started the program learns where to read.
    std::error_code ec;
    std::string file = HelpFilePath().string();
    if (std::filesystem::is_regular_file(HelpFilePath(), ec))
        std::fprintf(stderr,
                     "kelvo: no help viewer could be started ($KELVO_HELP_VIEWER, else xdg-open "
                     "from xdg-utils); the help file is %s, plain text\n",
                     file.c_str());
    else
        std::fprintf(stderr, "kelvo: the help file %s is missing\n", file.c_str());
    std::fflush(stderr);
    framework_message_box("Failed to launch help.", Buttons::Ok, Icon::None);
}

void CMainDlg::OnHelpInfo(const Message& message) {
    if (message.param == kHelpFromWindow) OnHelpContents();
}

void CMainDlg::OnAdvancedPreferences() {
    if (g_Running) {
        auto answer = message_box(
            {true, ToolCaption,
             "To view this dialog, the currently running operation must halt.\r\nPress OK to "
             "halt the operation and view the dialog box\r\nor Cancel to continue",
             Buttons::OkCancel, Icon::None});
        if (answer != Answer::Ok) return;
        Tool().StartStopRun();
    }
    Tool().RunAdvancedPreferences();
    Tool().UpdateStartButtonLabel();
    Tool().ThrottleDialogProc();
    Tool().SetupTestProgress(ReadFlags(g_Settings.TestFlags));
}

void CMainDlg::OnThermalZoneInfo() {
    for (const auto& window : list_windows()) {
        if (window.title != ThermalZoneInfoTitle) continue;
        Dialog* existing = window.pid == platform::os::current_process_id()
                               ? find_local_dialog(window.serial)
                               : nullptr;
        if (existing) {
            existing->show_window(ShowCommand::Restore);
            existing->set_foreground();
        } else {
            restore_and_retitle(window, window.title);
        }
        return;
    }
    Tool().CreateThermalZoneDlg(*this);
}

void CMainDlg::OnCtlColor(const Message& message) {
    ControlColour& colour = *message.colour;
    auto opaque = [&](Rgb rgb) { colour = {rgb, false}; };
    bool dual = Tool().DualCore();
    switch (message.id) {
        case IDC_CPU0_TM:
            opaque(m_ThermalMonitorActive[0] ? Red : Green);
            set_text(IDC_CPU0_TM,
                     m_ThermalMonitorActive[0] ? "Thermal Monitor Active" : "Thermal Monitor Idle");
            break;
        case IDC_CPU1_TM:
            if (dual) opaque(m_ThermalMonitorActive[1] ? Red : Green);
            break;
        case IDC_CPU0_FREQ:
            colour = g_DutyValue[0] ? ControlColour{Cyan, false} : ControlColour{White, true};
            break;
        case IDC_CPU1_FREQ:
            if (dual)
                colour = g_DutyValue[1] ? ControlColour{Cyan, false} : ControlColour{White, true};
            break;
        case IDC_MONITOR_SECTION:
        case IDC_CONTROL_SECTION:
            opaque(White);
            break;
        default:
            break;
    }
}
