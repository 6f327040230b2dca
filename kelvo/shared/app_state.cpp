/*
 * Holds the shared window pointer and processor count; the reset clears the pointer without
 * destroying the window.
 */
#include "shared/app_state.h"

CMainWindow* g_MainDlg = nullptr;
std::uint32_t g_ProcessorCount = 0;

void ResetAppState() {
    g_MainDlg = nullptr;
    g_ProcessorCount = 0;
}
