// The machine's serial and parallel ports: the Ports-class devices of the profile as the
// hardware state holds them, and which of them are the parallel ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/sim/profile.h"
#include "sim/state/hardware_state.h"

namespace platform::sim {

inline constexpr std::uint32_t kAllocatedConfig = 0, kForcedConfig = 1, kBootConfig = 2;

void fill_ports(HardwareState& hw, const Profile& profile);

// "LPT1" and the like; names compare without case.
bool is_parallel_name(std::string_view name);

// Whether a live process holds the port open; a holder that died without closing let go.
bool port_held(const PortState& port);

// The parallel port whose data register (the base of its allocated range) is `port`.
std::optional<std::uint32_t> parallel_port_at(const HardwareState& hw, std::uint32_t port);

}  // namespace platform::sim
