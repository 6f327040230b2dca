// Messages are formatted into buffers of 516 bytes: at most 515 characters.
#pragma once

#include <string>

inline constexpr int MessageBufferSize = 516;

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "h:mm:ss:" of the local time in front of `after`: how timed results lines begin.
std::string Stamp(const std::string& after);

inline constexpr const char* ToolCaption = "Orvan® Kelvo";  // every message box's caption
