#include "shared/program_note.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/os.h"

void ProgramNote(std::string_view system_text) {
    std::string line = platform::os::executable_path().filename().string() + ": " +
                       platform::console::terminal_text(system_text) + "\n";
    std::fputs(line.c_str(), stderr);  // one call, so that lines of two threads never mix
    std::fflush(stderr);
}
