// The ACPI tables the OS keeps in the registry: the duty-cycle field of the processor control
// register from the FADT, the processor block address from the DSDT.
#pragma once

#include <cstdint>
#include <span>

#include "hw/support_protocol.h"

// 1 when the FADT was read into `chipset` (DutyOffset, DutyWidth), else 0.
int GetFADTInfo(ThrottleControl* chipset);
// 1 when a processor block address was found (also without a _PTC object), else 0; the address
// is 0 on every failure.
int GetACPIPBLKInfo(ThrottleControl* chipset);
// Both readers on `chipset`; the result of the DSDT reader.
int ReadAcpiTables(ThrottleControl* chipset);

// The DSDT scan alone, over the table's bytes: what GetACPIPBLKInfo reports once the table is read.
struct PblkScan {
    int result;
    std::uint32_t BlockAddress;
};
PblkScan ScanDsdt(std::span<const std::uint8_t> table);
