// The help viewer.
#pragma once

#include <filesystem>

#include "platform/export.h"

namespace platform::help {

// Opens the contents of `help_file` in the help viewer ($KELVO_HELP_VIEWER, else xdg-open), or
// where none can be started in a read-only text window of the front-end's own. False when the
// file is missing, or neither could show it.
PLATFORM_API bool show_contents(const std::filesystem::path& help_file);

}  // namespace platform::help
