#include "app/output_prefs_dlg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/ui/front_end.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/log_port.h"
#include "shared/settings.h"
#include "shared/settings_store.h"

namespace {

using namespace platform::ui;

// Keeps what fits the field with its terminator, as a bounded read of the edit would; a host
// path is kept in the machine's spelling.
void StorePath(char (&field)[260], const std::string& typed) {
    std::string text = platform::files::system_path(typed);
    std::size_t length = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

void SetFlag(std::uint32_t& word, std::uint32_t flag, bool on) {
    std::uint32_t value = ReadFlags(word);
    WriteFlags(word, on ? value | flag : value & ~flag);
}

}  // namespace

COutputPrefsDlg::COutputPrefsDlg() : Dialog(OutputPrefsDialogTemplate()) {
    route(MessageKind::InitDialog, -1, [this](const Message&) { OnInitDialog(); });
    route(MessageKind::Command, kIdOk, [this](const Message&) { OnOK(); });
}

void COutputPrefsDlg::OnInitDialog() {
    std::uint32_t flags = ReadFlags(g_Settings.OutputFlags);
    set_text(IDC_OUTPUT_FILE, g_Settings.OutputFile);
    set_text(IDC_LOG_FILE, g_Settings.LogFile);
    set_check(IDC_APPEND_RESULTS, flags & AppendResults ? 1 : 0);
    set_check(IDC_APPEND_LOG, flags & AppendLog ? 1 : 0);
    set_check(IDC_LOG_TO_PORT, flags & ParallelPortOutput ? 1 : 0);
}

void COutputPrefsDlg::OnOK() {
    end_dialog(kIdOk);
    StorePath(g_Settings.OutputFile, text(IDC_OUTPUT_FILE));
    // The sizes are the capacities LoadSettings reads the paths into, not the paths' lengths.
    g_Settings.OutputFileSize = sizeof g_Settings.OutputFile;
    SetFlag(g_Settings.OutputFlags, AppendResults, checked(IDC_APPEND_RESULTS));
    StorePath(g_Settings.LogFile, text(IDC_LOG_FILE));
    g_Settings.LogFileSize = sizeof g_Settings.LogFile;
    SetFlag(g_Settings.OutputFlags, AppendLog, checked(IDC_APPEND_LOG));
    if (checked(IDC_LOG_TO_PORT)) {
        SetFlag(g_Settings.OutputFlags, ParallelPortOutput, true);
        OpenLogPort();  // a port that does not open reports itself; the choice is kept
    } else {
        SetFlag(g_Settings.OutputFlags, ParallelPortOutput, false);
        CloseLogPort();
    }
    SaveSettings(&g_Settings);
}

void RunOutputPreferences() {
    COutputPrefsDlg dialog;
    if (auto* fe = front_end()) fe->run_modal(dialog);
}
