#include "shared/trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug_output.h"
#include "shared/settings.h"
#include "shared/text_format.h"

namespace {

constexpr int TraceBufferSize = 576;

}  // namespace

bool TraceWanted() {
    return (ReadFlags(g_Settings.OutputFlags) & DebugTrace) && platform::debug::listening();
}

void TraceMessage(std::string_view text) {
    if (!TraceWanted()) return;
    char line[TraceBufferSize];
    int n = std::snprintf(line, sizeof line, "%s: %.*s\r\n", "kelvo.exe",
                          static_cast<int>(text.size()), text.data());
    if (n < 0) return;
    platform::debug::output(
        std::string_view(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1));
}

void TraceFormat(const char* format, ...) {
    if (!TraceWanted()) return;
    char text[MessageBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    TraceMessage(
        std::string_view(text, static_cast<std::size_t>(n) < sizeof text ? n : sizeof text - 1));
}
