// What the machine's ACPI tables say, for status: the FADT's revision and duty field, and where
// the DSDT puts the processor block.
#pragma once

#include <span>

#include "platform/sim/status.h"

namespace platform::sim {

FadtStatus summarize_fadt(std::span<const std::uint8_t> table);

// The first processor object's block address; when it is 0, the _PTC register after it.
DsdtStatus summarize_dsdt(std::span<const std::uint8_t> table);

}  // namespace platform::sim
