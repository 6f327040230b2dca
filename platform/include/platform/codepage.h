// Windows-1252 is the system's text encoding; the host speaks UTF-8. Conversions happen only
// where text leaves or enters the system (host paths, terminal output, the GUI).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform {

// Every Windows-1252 byte has a meaning here; the five bytes the code page leaves undefined
// map to the C1 control of the same value, as Windows does.
PLATFORM_API std::string cp1252_to_utf8(std::string_view text);

// nullopt when the text is not valid UTF-8 or holds a character Windows-1252 cannot encode.
PLATFORM_API std::optional<std::string> utf8_to_cp1252(std::string_view text);

// What the OS's conversion to the ANSI code page gives: a character Windows-1252 cannot encode,
// or half of a surrogate pair, becomes '?'.
PLATFORM_API std::string utf16_to_cp1252(std::u16string_view text);

}  // namespace platform
