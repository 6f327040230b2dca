// State every part of the tool shares: the processor count and the main window.
#pragma once

#include <cstdint>
#include <filesystem>

class CMainDlg;

// Per-processor tables hold this many entries; only processors 0 and 1 have window fields.
inline constexpr std::uint32_t MaxProcessors = 32;

extern CMainDlg* g_MainDlg;
extern std::uint32_t g_ProcessorCount;

// The help file: the executable's path with the extension ".HLP".
std::filesystem::path HelpFilePath();
void SetHelpFilePath(std::filesystem::path path);  // for tests

void ResetAppState();
