// State the whole tool shares: the processor count and the main window, which owns the
// results pane.
#pragma once

#include <algorithm>
#include <cstdint>

class CMainWindow;

// Per-processor tables hold this many entries; only processors 0 and 1 have window fields.
inline constexpr std::uint32_t MaxProcessors = 32;

extern CMainWindow* g_MainDlg;  // null while no main window is up
extern std::uint32_t g_ProcessorCount;

// The processors a poll walks: the count, cut to what the tables hold.
inline std::uint32_t ProcessorsInTables() {
    return std::min(g_ProcessorCount, MaxProcessors);
}

void ResetAppState();
