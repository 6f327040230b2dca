/*
 * Defines two process-wide values and the function that clears them.
 */
#include "app/app_state.h"

CMainDlg* g_MainDlg = nullptr;
std::uint32_t g_ProcessorCount = 0;

void ResetAppState() {
    g_MainDlg = nullptr;
    g_ProcessorCount = 0;
}
