// Messages are formatted into buffers of 516 bytes: at most 515 characters.
#pragma once

#include <string>

inline constexpr int MessageBufferSize = 516;

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
