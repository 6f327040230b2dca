// A line of the program itself on standard error ("kelvo: TEXT", "kelvo-cli: TEXT"), for a
// reason the window's own texts leave out; in the terminal's character set. Any thread.
#pragma once

#include <string_view>

void ProgramNote(std::string_view system_text);
