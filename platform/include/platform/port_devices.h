// The devices of the Ports class (serial and parallel ports) as the device manager knows them:
// node status, registry properties, the class key, and the logical configurations holding
// their I/O port ranges.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::port_devices {

inline constexpr const char* PortsClassGuid = "{4D36E978-E325-11CE-BFC1-08002BE10318}";

// Node status flags and a problem code.
inline constexpr std::uint32_t DN_DISABLEABLE = 0x00002000;
inline constexpr std::uint32_t DN_HAS_PROBLEM = 0x00000400;
inline constexpr std::uint32_t DN_NO_SHOW_IN_DM = 0x40000000;
inline constexpr std::uint32_t CM_PROB_HARDWARE_DISABLED = 29;

inline constexpr std::uint32_t ERROR_INVALID_DATA = 13;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;

struct NodeStatus {
    std::uint32_t status = 0;
    std::uint32_t problem = 0;
};

enum class Property { FriendlyName, DeviceDesc, Class, ClassGuid };

struct PropertyRead {
    std::uint32_t error = 0;  // 0: read; ERROR_INVALID_DATA: the device has no such property
    std::string text;         // Windows-1252
};

enum class ConfigKind { Allocated, Forced, Boot };

struct IoRange {
    bool readable = true;  // false: the descriptor's data cannot be read
    std::uint64_t base = 0;
    std::uint64_t end = 0;
};

// A logical configuration: its I/O port descriptors in order.
struct LogicalConfig {
    std::vector<IoRange> io;
};

// The present devices of the class in the current hardware profile, in the device manager's order.
class PLATFORM_API DeviceList {
public:
    virtual ~DeviceList() = default;
    virtual std::size_t count() const = 0;
    virtual std::optional<NodeStatus> node_status(
        std::size_t device) const = 0;  // nullopt: cannot be read
    virtual PropertyRead property(std::size_t device, Property which) const = 0;
    virtual bool class_has_no_display(
        std::size_t device) const = 0;  // "NoDisplayClass" in the class key
    virtual std::optional<LogicalConfig> config(std::size_t device, ConfigKind kind) const = 0;
};

// Null when the list cannot be built.
PLATFORM_API std::unique_ptr<DeviceList> present_devices(const std::string& class_guid);

}  // namespace platform::port_devices
