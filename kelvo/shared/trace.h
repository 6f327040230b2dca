// The debugger trace: diagnostic lines, written only while OutputFlags has DebugTrace.
#pragma once

#include <string_view>

void TraceMessage(std::string_view text);  // "kelvo.exe: <text>\r\n"; any thread
