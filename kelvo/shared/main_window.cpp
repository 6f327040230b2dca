/*
 * Builds the main window with its monitor marks cleared and finds its results list.
 */
#include "shared/main_window.h"

#include "res/resource_ids.h"

CMainWindow::CMainWindow(const platform::ui::DialogTemplate& dialog_template)
    : Dialog(dialog_template) {
    for (auto& active : m_ThermalMonitorActive) active = 0;
}

CMainWindow::~CMainWindow() {
    // Another window may be registered by now, and its pointer must stay.
    if (g_MainDlg == this) g_MainDlg = nullptr;
}

platform::ui::ListBoxModel* CMainWindow::ResultsList() {
    return list(IDC_RESULTS);
}
