// Where Windows keeps its copies of the firmware's ACPI tables: under HKLM\HARDWARE\ACPI\<table>
// one subkey level per identifying string of the table's header (OEM ID, OEM table ID, OEM
// revision as 8 hex digits), the whole table in the last key's binary value "00000000".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "sim/registry/hive.h"

namespace platform::sim {

inline constexpr std::string_view kAcpiTableValue = "00000000";

// "HARDWARE\ACPI\DSDT\ORVAN_\K2000___\00000001": the header's padding spaces, and any byte a key
// name cannot hold, become underscores. The table holds at least a header.
std::string acpi_table_key(std::string_view table, std::span<const std::uint8_t> bytes);

void store_acpi_table(HiveKey& hklm, std::string_view table, const registry::Bytes& bytes);

// The table stored under HARDWARE\ACPI\<table>, down the first subkey of each level; null when
// there is none.
const registry::Value* stored_acpi_table(const HiveKey& hklm, std::string_view table);

}  // namespace platform::sim
