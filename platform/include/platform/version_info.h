// Version information carried by an executable or library, as the OS's version resources:
// a block read from the file, then values asked for by sub-block path
// ("\VarFileInfo\Translation", "\StringFileInfo\040904b0\FileVersion").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::version {

// The block of `file`; nullopt when the file carries none.
PLATFORM_API std::optional<std::string> read_version_info(const std::filesystem::path& file);

// "\VarFileInfo\Translation" gives the language and code page as four bytes (two little-endian
// 16-bit words); string values give their text.
PLATFORM_API std::optional<std::string> query_value(const std::string& block,
                                                    std::string_view sub_block);

}  // namespace platform::version

// A program or library declares its version information with this in one of its own sources;
// each line of `text` is "sub-block=value", the translation given as eight hex digits.
#define PLATFORM_VERSION_INFO(text)                                                               \
    extern "C" __attribute__((used, section(".kelvo_version"))) const char kelvo_version_info[] = \
        text
