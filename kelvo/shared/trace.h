// The debugger trace: diagnostic lines, written only while OutputFlags has DebugTrace.
#pragma once

#include <string_view>

// Whether a line traced now reaches anyone: the trace is on and a debugger listens.
bool TraceWanted();
void TraceMessage(std::string_view text);  // "kelvo.exe: <text>\r\n"; any thread
// The same of a message formatted as FormatText does, formatted only while the trace is on.
void TraceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
