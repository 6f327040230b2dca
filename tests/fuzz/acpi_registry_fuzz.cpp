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

// One machine for the whole run, in a folder of its own, its ACPI tables gone: each input
// stores its own.
bool BootMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    platform::sim::select_machine(pattern);
    auto profile = platform::sim::parse_profile("", "fuzz");
    if (!profile.profile || !platform::sim::boot(pattern, *profile.profile).ok) return false;
    reg::delete_key(reg::Root::LocalMachine, "HARDWARE\\ACPI");
    return true;
}

// What a table's key holds from the input before. Every registry write saves the whole hive,
// so an input changes only what differs from it: the key chain when its depth differs, then
// the value.
struct Stored {
    int levels = -1;  // no key
    bool value = false;
};

void Store(Stored& stored, const char* table, std::uint8_t shape, const reg::Bytes& bytes) {
    const std::string top = std::string("HARDWARE\\ACPI\\") + table;
    const int levels = shape & 3;
    const bool value = !(shape & 4);
    std::string path = top;
    for (int level = 0; level < levels; ++level) path += "\\L" + std::to_string(level);
    if (levels != stored.levels) {
        if (stored.levels >= 0) reg::delete_key(reg::Root::LocalMachine, top);
        stored = {};
        if (!reg::create_key(reg::Root::LocalMachine, path)) std::abort();
        stored.levels = levels;
    }
    reg::Key key(reg::Root::LocalMachine, path);
    if (value) {
        if (!reg::set_value(key, "00000000", reg::kBinary, bytes)) std::abort();
    } else if (stored.value) {
        reg::delete_value(key, "00000000");
    }
    stored.value = value;
}

Stored g_Fadt, g_Dsdt;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool booted = BootMachine();
    if (!booted) std::abort();
    if (size == 0) return 0;
    reg::Bytes table(data + 1, data + size);
    Store(g_Fadt, "FADT", data[0], table);
    Store(g_Dsdt, "DSDT", static_cast<std::uint8_t>(data[0] >> 3), table);
    ThrottleControl chipset{};
    int found = ReadAcpiTables(&chipset);
    if (!found && chipset.BlockAddress != 0) std::abort();  // a failure never leaves an address
    return 0;
}
