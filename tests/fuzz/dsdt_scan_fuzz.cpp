// The DSDT scan over any bytes: it must never read outside the table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sensing/acpi_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A heap copy of exactly the table's size, so that the address sanitizer sees any read past it.
    std::vector<std::uint8_t> table(data, data + size);
    ScanDsdt(table);
    return 0;
}
