// What the system asks of the operating system about its own process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::os {

// The current directory as system text, when it fits `capacity` bytes with its terminator
// and Windows-1252 can spell it.
std::optional<std::string> current_directory(std::size_t capacity);

}  // namespace platform::os

namespace platform::os {

// The directory of the running executable (host path): programs, modules and driver images
// are looked for there, never in the current directory.
std::filesystem::path executable_dir();

}  // namespace platform::os
