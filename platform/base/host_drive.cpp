// The host's file system as the machine's programs see it: a drive of its own.
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/machine_dirs.h"

namespace platform::files {

std::string system_path(std::string_view path) {
    if (path.empty() || path[0] != '/') return std::string(path);
    std::string text{static_cast<char>(base::host_drive_letter & ~0x20), ':'};
    for (char c : path) text += c == '/' ? '\\' : c;
    return text;
}

}  // namespace platform::files
