// Messages are formatted into buffers of 516 bytes: at most 515 characters.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

inline constexpr int MessageBufferSize = 516;

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fixed-size text field of a record or of the settings, up to its first NUL (all of it when
// it has none).
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// "h:mm:ss:" of the local time in front of `after`: how timed results lines begin.
std::string Stamp(const std::string& after);

inline constexpr const char* ToolCaption = "Orvan® Kelvo";  // every message box's caption
