#include "sim/acpi/acpi_hive.h"

#include <cstdio>

#include "sim/state/le_words.h"

namespace platform::sim {
namespace {

std::string key_text(std::span<const std::uint8_t> field) {
    std::string out;
    for (std::uint8_t c : field)
        out += c > 0x20 && c < 0x7F && c != '\\' ? static_cast<char>(c) : '_';
    return out;
}

}  // namespace

std::string acpi_table_key(std::string_view table, std::span<const std::uint8_t> bytes) {
    char revision[12];
    std::snprintf(revision, sizeof revision, "%08X", get32(bytes, 24));
    return "HARDWARE\\ACPI\\" + std::string(table) + "\\" + key_text(bytes.subspan(10, 6)) + "\\" +
           key_text(bytes.subspan(16, 8)) + "\\" + revision;
}

void store_acpi_table(HiveKey& hklm, std::string_view table, const registry::Bytes& bytes) {
    hklm.create(acpi_table_key(table, bytes))->set(kAcpiTableValue, {registry::kBinary, bytes});
}

const registry::Value* stored_acpi_table(const HiveKey& hklm, std::string_view table) {
    const HiveKey* key = hklm.find("HARDWARE\\ACPI\\" + std::string(table));
    if (!key) return nullptr;
    while (!key->subkeys.empty()) key = key->subkeys.begin()->second.get();
    return key->value(kAcpiTableValue);
}

}  // namespace platform::sim
