// The results pane (list box 1001 of the main window), the debugger trace and the results file.
#pragma once

#include <string_view>

#include "platform/files.h"

struct ToolSettings;

// Kinds 0 to 2 add a pane line; every kind is traced. Safe from any thread; a worker thread's
// line is written only while its run is current.
void AppendResult(unsigned kind, std::string_view text);
void TraceMessage(std::string_view text);  // only with DebugTrace set in OutputFlags
void OutputResults(const ToolSettings* settings);
void WriteResults(platform::files::File& file);
void ClearResults();
