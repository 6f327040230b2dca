// The chipset's power-management function as the drivers reach it: its PCI configuration space
// through configuration addresses (0x80000000 | bus << 16 | device << 11 | function << 8 |
// register) and the processor block's control register through an I/O port.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

inline constexpr std::uint32_t kProcessorBlockOffset = 0x10;  // P_CNT, from the ACPI I/O base
inline constexpr std::uint32_t kPmBaseRegister = 0x40;  // the ACPI I/O base, bit 0 set: I/O space

std::uint32_t config_address(std::uint32_t bus, std::uint32_t device, std::uint32_t function,
                             std::uint32_t reg_number);

// A configuration read: the function's ids at register 0, its ACPI I/O base at 0x40, zero for
// the registers not modelled; all ones for a function that is not there.
std::uint32_t read_config(const ChipsetState& chipset, std::uint32_t address);

// True when `address` is the chipset function's ACPI I/O base register.
bool is_pm_base_register(const ChipsetState& chipset, std::uint32_t address);

std::uint32_t processor_block_port(const ChipsetState& chipset);

// An I/O read: the processor block's control register; all ones where nothing decodes. Port 0
// stands for "no block known" and reads as zero.
std::uint32_t read_port(const ChipsetState& chipset, std::uint32_t port);

// An I/O write: only the processor block's control register takes it, and only on a chipset
// that can modulate the clock.
void write_port(ChipsetState& chipset, std::uint32_t port, std::uint32_t value);

}  // namespace platform::sim
