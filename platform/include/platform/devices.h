// Devices that running drivers expose ("\\.\kelvo"): opened by path, driven with control
// requests carrying raw byte buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/export.h"

namespace platform::devices {

class PLATFORM_API Device {
public:
    virtual ~Device() = default;
    // False when the driver refuses or fails the request, or no longer runs; `returned` then
    // holds what the driver wrote, if anything.
    virtual bool io_control(std::uint32_t code, std::span<const std::uint8_t> in,
                            std::span<std::uint8_t> out, std::uint32_t& returned) = 0;
};

// Null when no running driver exposes `path`; `error` then holds the OS's error code.
PLATFORM_API std::unique_ptr<Device> open_device(const std::string& path, std::uint32_t& error);

}  // namespace platform::devices
