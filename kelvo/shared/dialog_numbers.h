// Numbers typed into the dialogs' edits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An edit read as an unsigned number: leading blanks, then decimal digits up to the first
// other character. No digit, or a value beyond 32 bits, is unreadable.
inline std::optional<std::uint32_t> ReadUnsigned(const std::string& text) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos || text[at] < '0' || text[at] > '9') return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}
