// kelvo: the monitoring program. Until the main window is built, it powers on its machine,
// loads its settings and reports them on the console.
#include <cstdio>

#include "app/app_state.h"
#include "app/main_dlg.h"
#include "app/results.h"
#include "app/settings.h"
#include "app/shared_state.h"
#include "app/text_format.h"
#include "platform/codepage.h"
#include "platform/sim/machine.h"

int main() {
    auto machine = platform::sim::machine_dir();
    if (auto on = platform::sim::power_on(machine); !on.ok) {
        std::fprintf(stderr, "kelvo: %s\n", on.error.c_str());
        return 1;
    }
    ResetSharedState();
    CMainDlg dialog;
    g_MainDlg = &dialog;
    SetDefaultSettings(&g_Settings);
    LoadSettings(&g_Settings);
    AppendResult(1, FormatText("Machine: %s", machine.string().c_str()));
    AppendResult(1, FormatText("Results file: %s", g_Settings.OutputFile));
    AppendResult(1, FormatText("Log file: %s", g_Settings.LogFile));
    AppendResult(1, FormatText("Polling period: %u ms", g_Settings.PollPeriod));
    for (const auto& line : dialog.ResultsList()->lines_from(0))
        std::printf("%s\n", platform::cp1252_to_utf8(line).c_str());
    g_MainDlg = nullptr;
    return 0;
}
