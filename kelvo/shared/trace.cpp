/*
 * Sends one prefixed line to the debugger, after testing the DebugTrace flag so that a disabled
 * trace costs no formatting. Output that exceeds the 576-byte buffer is cut to 575 characters.
 */
#include "shared/trace.h"

#include <cstdio>

#include "platform/debug_output.h"
#include "shared/settings.h"

namespace {

constexpr int TraceBufferSize = 576;

}  // namespace

void TraceMessage(std::string_view text) {
    if (!(ReadFlags(g_Settings.OutputFlags) & DebugTrace)) return;
    char line[TraceBufferSize];
    int n = std::snprintf(line, sizeof line, "%s: %.*s\r\n", "kelvo.exe",
                          static_cast<int>(text.size()), text.data());
    if (n < 0) return;
    platform::debug::output(
        std::string_view(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1));
}
