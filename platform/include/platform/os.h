// What the system asks of the operating system about its own process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::os {

// The current directory as system text, when it fits `capacity` bytes with its terminator
// and Windows-1252 can spell it.
PLATFORM_API std::optional<std::string> current_directory(std::size_t capacity);

}  // namespace platform::os

namespace platform::os {

// The directory of the running executable (host path): programs, modules and driver images
// are looked for there, never in the current directory.
PLATFORM_API std::filesystem::path executable_dir();

}  // namespace platform::os

namespace platform::os {

// The full path of the running executable (host path).
PLATFORM_API std::filesystem::path executable_path();

// Calls `request` on a thread of its own when the process is asked to terminate (SIGTERM,
// SIGINT, SIGHUP: log-out, Ctrl-C, a closed terminal). Call before any other thread starts.
PLATFORM_API void on_terminate_request(std::function<void()> request);
// The same, told which request it was: the exit status a shell gives a program that the signal
// ended (129 SIGHUP, 130 SIGINT, 143 SIGTERM: 128 + the signal's number) and its name.
PLATFORM_API void on_terminate_request(
    std::function<void(int exit_status, std::string_view name)> request);

}  // namespace platform::os

namespace platform::os {

PLATFORM_API std::uint32_t current_process_id();

}  // namespace platform::os

namespace platform::os {

// The Windows directory of the machine, as system text ("C:\WINDOWS").
PLATFORM_API std::string windows_directory();

}  // namespace platform::os

namespace platform::os {

// What the extended version record adds to the plain one.
struct OsVersionEx {
    std::uint16_t service_pack_major = 0, service_pack_minor = 0;
    std::uint16_t suite_mask =
        0;  // 0x0002 enterprise, 0x0080 datacenter, 0x0100 single user, 0x0200 personal
    std::uint8_t product_type = 0;  // 1 workstation, 2 domain controller, 3 server
};

// The version record of the running OS.
struct OsVersion {
    std::uint32_t major = 0, minor = 0,
                  build = 0;              // the 9x family: major and minor in build's high word
    std::uint32_t platform_id = 0;        // 1: the 9x family, 2: the NT family
    std::string service_pack;             // system text, "Service Pack 2"
    std::optional<OsVersionEx> extended;  // absent where the OS gives only the plain record
};

// The extended record when the OS gives one, else the plain one; nullopt when the version
// cannot be read at all.
PLATFORM_API std::optional<OsVersion> version_info();
// The plain record (an empty one when the version cannot be read).
PLATFORM_API OsVersion version();

// The calling thread's last error, as the OS keeps it for the calls that set it.
PLATFORM_API std::uint32_t last_error();
PLATFORM_API void set_last_error(std::uint32_t error);

// The host's words for the reason behind one of the OS's error codes ("No space left on device"
// for ERROR_DISK_FULL, 112); "error N" for a code it has none for.
PLATFORM_API std::string error_text(std::uint32_t error);

}  // namespace platform::os
