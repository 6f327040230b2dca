// What the system asks of the operating system about its own process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

namespace platform::os {

// The full path of the running executable (host path).
std::filesystem::path executable_path();

// Calls `request` on a thread of its own when the process is asked to terminate (SIGTERM,
// SIGINT, SIGHUP: log-out, Ctrl-C, a closed terminal). Call before any other thread starts.
void on_terminate_request(std::function<void()> request);

}  // namespace platform::os

namespace platform::os {

std::uint32_t current_process_id();

}  // namespace platform::os

namespace platform::os {

// The Windows directory of the machine, as system text ("C:\WINDOWS").
std::string windows_directory();

}  // namespace platform::os

namespace platform::os {

// The version record of the running OS.
struct OsVersion {
    std::uint32_t major = 0, minor = 0, build = 0;
    std::uint32_t platform_id = 0;  // 2: the NT family
    std::string service_pack;       // system text, "Service Pack 2"
};
OsVersion version();

// The calling thread's last error, as the OS keeps it for the calls that set it.
std::uint32_t last_error();
void set_last_error(std::uint32_t error);

}  // namespace platform::os
