// The records of the power manager's read-only levels, filled from the machine now: its power
// capabilities, its battery, its idleness and cooling, the administrator's policy limits.
#pragma once

#include <cstdint>
#include <span>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// Each fills a record of exactly its level's size.
void fill_power_capabilities(std::span<std::uint8_t> record, const HardwareState& hw);
void fill_battery_state(std::span<std::uint8_t> record, const HardwareState& hw);
void fill_power_information(std::span<std::uint8_t> record, HardwareState& hw);
void fill_administrator_policy(std::span<std::uint8_t> record, const HardwareState& hw);

}  // namespace platform::sim
