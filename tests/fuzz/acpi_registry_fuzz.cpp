// Both table readers through the registry: the first input byte chooses how many key levels
// the tables sit under and whether the bottom key holds the value; the rest is the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "sensing/acpi_tables.h"

namespace {

namespace reg = platform::registry;

// One machine for the whole run, in a folder of its own.
bool BootMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    platform::sim::select_machine(pattern);
    auto profile = platform::sim::parse_profile("", "fuzz");
    return profile.profile && platform::sim::boot(pattern, *profile.profile).ok;
}

void Store(const char* table, std::uint8_t shape, const reg::Bytes& bytes) {
    std::string path = std::string("HARDWARE\\ACPI\\") + table;
    for (int level = 0; level < (shape & 3); ++level) path += "\\L" + std::to_string(level);
    auto key = reg::create_key(reg::Root::LocalMachine, path);
    if (key && !(shape & 4)) reg::set_value(*key, "00000000", reg::kBinary, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool booted = BootMachine();
    if (!booted) std::abort();
    if (size == 0) return 0;
    reg::delete_key(reg::Root::LocalMachine, "HARDWARE\\ACPI");
    reg::Bytes table(data + 1, data + size);
    Store("FADT", data[0], table);
    Store("DSDT", static_cast<std::uint8_t>(data[0] >> 3), table);
    ThrottleControl chipset{};
    int found = ReadAcpiTables(&chipset);
    if (!found && chipset.BlockAddress != 0) std::abort();  // a failure never leaves an address
    return 0;
}
