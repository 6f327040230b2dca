#include "sensing/data_log.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/files.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "sensing/thermal_zones.h"
#include "shared/app_state.h"
#include "shared/main_window.h"
#include "shared/program_note.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

namespace {

using namespace platform::ui;

std::mutex g_LogLock;  // over opening, writing and closing the log
std::optional<platform::files::File> g_LogHandle;
std::atomic<bool> g_Logging{false};
std::atomic<bool> g_LogWriteFailed{false};

// What Stop Logging shows once logging is off and the file closed.
void ShowLoggingStopped() {
    if (g_MainDlg) g_MainDlg->set_text(IDC_START_LOGGING, "Start &Logging");
    AppendResult(1, "Closing Log");
}

}  // namespace

bool LoggingOn() {
    return g_Logging;
}

std::string LogHeaderLine() {
    std::string line =
        "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),";
    // The lock spans the whole loop, as ZonesPresent() is asked again on each pass; two zones give
    // twelve further columns.
    std::lock_guard lock(g_ThermalZonesLock);
    for (std::uint32_t k = 0; k < ZonesPresent(); ++k)
        line += "TZ Num,   Temp °C,    TC1,    TC2,   PSV °C,   CRT: °C,";
    return line + "\r\n";
}

int OpenLogFile() {
    std::string path = platform::files::system_path(FieldText(g_Settings.LogFile));
    std::lock_guard lock(g_LogLock);
    auto opened = platform::files::open_always(path);
    if (!opened.file) {
        framework_message_box("Unable to Open log file.\r\n", Buttons::Ok, Icon::Stop);
        return 0;
    }
    bool append = ReadFlags(g_Settings.OutputFlags) & AppendLog;
    if (opened.already_existed && !append &&
        framework_message_box("Log file already exists.\n\nOverwrite?\n", Buttons::YesNo,
                              Icon::Stop) == Answer::No)
        return 0;  // the file closes untouched
    if (!append) {
        opened.file->begin_replace();  // cut to nothing, in one step
        if (!opened.file->commit()) TraceMessage("OpenLogFile: the log file could not be cut");
    }
    g_LogHandle = std::move(opened.file);
    AppendResult(2, "Logging to file:");
    AppendResult(2, FormatText(" - %s", path.c_str()));
    return 1;
}

bool LogWriteFailed() {
    return g_LogWriteFailed;
}

void WriteLogLine(const std::string& text) {
    std::string failure;
    {
        std::lock_guard lock(g_LogLock);
        if (!g_Logging || !g_LogHandle) return;
        // One appended write per row: a row is in the file whole, or not at all.
        g_LogHandle->begin_append();
        g_LogHandle->write(text);
        if (g_LogHandle->commit()) return;
        // A row that cannot be stored (a full disk) ends the logging, as Stop Logging does:
        // the rows after it would be lost without a word.
        failure = g_LogHandle->failure();
        g_Logging = false;
        g_LogHandle.reset();
        g_LogWriteFailed = true;
    }
    std::string line = "Log file write failed: " + failure;
    AppendResult(1, line);
    ProgramNote(line);
    ShowLoggingStopped();
}

void CloseLogFile() {
    std::lock_guard lock(g_LogLock);
    g_LogHandle.reset();
}

void ToggleLogging() {
    if (g_Logging) {
        {
            std::lock_guard lock(g_LogLock);
            // A failed write may have stopped it meanwhile, and said so.
            if (!g_Logging.exchange(false)) return;
            g_LogHandle.reset();
        }
        ShowLoggingStopped();
        return;
    }
    if (!OpenLogFile()) return;
    g_Logging = true;
    WriteLogLine(LogHeaderLine());
    // A header that cannot be stored has stopped the logging already.
    if (g_Logging && g_MainDlg) g_MainDlg->set_text(IDC_START_LOGGING, "Stop &Logging");
}

void ResetDataLogState() {
    g_Logging = false;
    g_LogWriteFailed = false;
    CloseLogFile();
}
