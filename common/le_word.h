// Little-endian words of the byte records the OS and the drivers exchange, read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline std::uint32_t LeWord(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline void PutLeWord(std::span<std::uint8_t> b, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
