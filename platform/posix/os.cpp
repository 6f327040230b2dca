#include "platform/os.h"

#include <unistd.h>

#include <climits>

#include "platform/codepage.h"

namespace platform::os {

std::optional<std::string> current_directory(std::size_t capacity) {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return std::nullopt;
    auto text = utf8_to_cp1252(buffer);
    if (!text || text->size() + 1 > capacity) return std::nullopt;
    return text;
}

}  // namespace platform::os

namespace platform::os {

std::filesystem::path executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace platform::os
