// The stand-in drivers: what a driver image loads. Each answers its device's control requests
// against the machine's hardware, decoding the request bytes itself as a driver would.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/state/hardware_state.h"

namespace platform::sim {

struct StandIn {
    const char* name;    // as the driver image names it
    const char* device;  // the device path it exposes
    // Runs one request, sent from a thread running on `processor`, with the machine's
    // hardware locked; false fails the request.
    bool (*handle)(HardwareState& hw, std::uint32_t processor, std::uint32_t code,
                   std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                   std::uint32_t& returned);
};

const StandIn* find_stand_in(std::string_view name);

extern const StandIn kKelvoStandIn;
extern const StandIn kZelkaStandIn;

// A driver image is a small text file: its first line names the stand-in it loads.
inline constexpr std::string_view kDriverImageMagic = "KELVO-SIM-DRIVER ";

}  // namespace platform::sim
