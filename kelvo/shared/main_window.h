// The main window as the whole tool reaches it: the dialog IDD_MAIN with its results pane,
// and the marks the monitor and test threads keep in it for its colouring. The shell's main
// dialog is this window; it registers itself as g_MainDlg when it initialises.
#pragma once

#include <atomic>

#include "platform/ui/dialog.h"
#include "shared/app_state.h"

class CMainWindow : public platform::ui::Dialog {
public:
    explicit CMainWindow(const platform::ui::DialogTemplate& dialog_template);
    ~CMainWindow() override;  // the tool's pointer to its main window goes with it

    platform::ui::ListBoxModel* ResultsList();  // the list box IDC_RESULTS: the results pane

    // Per-processor Thermal Monitor activity, written by the monitor and test threads.
    std::atomic<int> m_ThermalMonitorActive[MaxProcessors];
    std::atomic<bool> m_WorkloadHasRun{false};
};
