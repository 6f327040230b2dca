// Text for a console: the system's Windows-1252 text in the character set of the user's
// locale (LC_ALL, LC_CTYPE, LANG), as a terminal shows it.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::console {

// The character set of the user's locale ("UTF-8", "ANSI_X3.4-1968", "ISO-8859-15", ...).
PLATFORM_API std::string locale_charset();

// System text in `charset`: UTF-8 exactly; another set transliterates what it cannot spell
// ("(R)" for "®") or writes '?'. An unknown set gets UTF-8.
PLATFORM_API std::string to_charset(std::string_view system_text, const std::string& charset);

// System text as the user's terminal spells it.
PLATFORM_API std::string terminal_text(std::string_view system_text);

// A reader that went away makes writes to standard output fail instead of ending the process,
// so that the program can still close in order.
PLATFORM_API void ignore_broken_pipe();

// Standard output is a pipe whose reader went away (`kelvo-sim trace | head -1`), seen before
// anything more is written to it.
PLATFORM_API bool standard_output_gone();

// Standard error is a terminal, where a line can be redrawn in place.
PLATFORM_API bool standard_error_is_terminal();

}  // namespace platform::console
