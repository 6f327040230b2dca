// The service control manager of the machine: kernel-driver services registered under
// HKLM\SYSTEM\CurrentControlSet\Services, started and stopped. Results are the OS's error
// codes (0 for success).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::services {

inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorDiskFull = 112;  // the service database cannot be written
inline constexpr std::uint32_t kErrorBadExeFormat = 193;
inline constexpr std::uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr std::uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr std::uint32_t kErrorServiceNotActive = 1062;
inline constexpr std::uint32_t kErrorServiceExists = 1073;
inline constexpr std::uint32_t kErrorDatabaseDoesNotExist = 1065;

inline constexpr std::uint32_t kKernelDriver = 1;
inline constexpr std::uint32_t kDemandStart = 3;
inline constexpr std::uint32_t kErrorNormal = 1;

struct ServiceConfig {
    std::string name;
    std::string display_name;
    std::uint32_t type = kKernelDriver;
    std::uint32_t start_type = kDemandStart;
    std::uint32_t error_control = kErrorNormal;
    std::string image_path;  // system text; relative paths lie under the Windows directory
    std::string load_order_group;
};

struct ServiceStatus {
    ServiceConfig config;
    bool running = false;
};

PLATFORM_API std::uint32_t open_manager();  // 0 when the service control manager can be reached
PLATFORM_API std::uint32_t create_service(const ServiceConfig& config);
PLATFORM_API std::uint32_t start_service(const std::string& name);
PLATFORM_API std::uint32_t stop_service(const std::string& name);
PLATFORM_API std::uint32_t delete_service(const std::string& name);
PLATFORM_API bool service_exists(const std::string& name);
PLATFORM_API std::optional<ServiceStatus> query_service(const std::string& name);
PLATFORM_API std::vector<ServiceStatus> list_services();

}  // namespace platform::services
