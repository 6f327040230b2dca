/*
 * Builds short texts in a fixed buffer. The length vsnprintf returns also counts characters that
 * did not fit, so a 600-character result is cut to 515, and a formatting error gives an empty
 * string.
 */
#include "shared/text_format.h"

#include <cstdarg>
#include <cstdio>

#include "platform/time.h"

std::string FormatText(const char* format, ...) {
    char buffer[MessageBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

std::string Stamp(const std::string& after) {
    auto t = platform::time::local_time();
    return FormatText("%d:%02d:%02d:", t.hour, t.minute, t.second) + after;
}
