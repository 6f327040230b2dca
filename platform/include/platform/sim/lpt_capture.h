// What a data logger on the machine's parallel ports received: every byte written to a
// parallel port's data register, with the local time it arrived. The machine keeps them in
// lpt/capture.log, one line per byte: "2026-12-18T17:21:29.123 0x378 65".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::sim {

struct LptByte {
    std::string time;        // local time with milliseconds, "2026-12-18T17:21:29.123"
    std::uint32_t port = 0;  // the data register written
    std::uint8_t value = 0;
};

PLATFORM_API std::filesystem::path lpt_capture_file(const std::filesystem::path& machine);

// The bytes captured on the machine this process runs on, oldest first; a line that is not a
// capture record is skipped.
PLATFORM_API std::vector<LptByte> lpt_capture();

PLATFORM_API std::optional<LptByte> parse_lpt_line(std::string_view line);  // without its newline
PLATFORM_API std::string lpt_line(const LptByte& b);                        // with its newline

// Appends one byte, stamped now, in one write: lines never tear or interleave.
PLATFORM_API void capture_lpt_byte(std::uint32_t port, std::uint8_t value);

}  // namespace platform::sim
