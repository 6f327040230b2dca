#include "sensing/acpi_tables.h"

#include <optional>
#include <string_view>

#include "platform/registry.h"
#include "shared/text_format.h"
#include "shared/trace.h"

namespace {

namespace reg = platform::registry;

constexpr std::size_t FadtBufferSize = 256;  // a longer FADT does not fit and cannot be read
constexpr std::string_view TableValue = "00000000";

// From the table's key down through subkey 0 of each level to the key without subkeys. A subkey
// that cannot be opened ends the descent where it is.
std::optional<reg::Value> ReadTable(const reg::Key& top) {
    reg::Key key = top;
    while (auto name = reg::enum_subkey(key, 0)) {
        auto sub = reg::open_key(key.root(), key.path() + "\\" + *name);
        if (!sub) return std::nullopt;
        key = *sub;
    }
    return reg::query_value(key, TableValue);
}

// The first position from `from` where `pattern` starts and `fields` more bytes after it lie
// inside the table; npos when there is none.
std::size_t Find(std::span<const std::uint8_t> table, std::string_view pattern, std::size_t from,
                 std::size_t fields) {
    // Written as a sum, since table.size() less the lengths would wrap around on a short table.
    // The cast in the comparison matters for bytes from 0x80 up, which a signed char would make
    // negative.
    for (std::size_t i = from; i + pattern.size() + fields <= table.size(); ++i)
        if (std::equal(pattern.begin(), pattern.end(),
                       table.begin() + static_cast<std::ptrdiff_t>(i),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return i;
    return std::string_view::npos;
}

// Low byte first: 34 12 gives 0x1234. There is no bounds check; callers reserve the bytes through
// Find.
std::uint32_t Word16(std::span<const std::uint8_t> t, std::size_t at) {
    return t[at] | t[at + 1] << 8;
}
std::uint32_t Word32(std::span<const std::uint8_t> t, std::size_t at) {
    return Word16(t, at) | Word16(t, at + 2) << 16;
}

}  // namespace

int GetFADTInfo(ThrottleControl* chipset) {
    auto key = reg::open_key(reg::Root::LocalMachine, "HARDWARE\\ACPI\\FADT");
    if (!key) {
        TraceMessage("GetFADTInfo: RegOpenKeyEx failed");
        return 0;
    }
    auto table = ReadTable(*key);
    if (!table || table->data.size() > FadtBufferSize || table->data.size() < 106) {
        TraceMessage("GetFADTInfo: RegQueryValueEx failed");
        return 0;
    }
    chipset->DutyOffset = table->data[104];
    chipset->DutyWidth = table->data[105];
    TraceFormat("GetFADTInfo: DTY_OFF: %d DTY_WDT: %d", static_cast<int>(chipset->DutyOffset),
                static_cast<int>(chipset->DutyWidth));
    if (chipset->DutyWidth == 0) {
        TraceMessage(
            "ACPI Table indicates no chipset On Demand Clock Modulation support - setting to default");
        chipset->DutyWidth = 3;
        chipset->DutyOffset = 1;
    }
    return 1;
}

PblkScan ScanDsdt(std::span<const std::uint8_t> table) {
    const std::size_t npos = std::string_view::npos;
    std::size_t i = Find(table, "\x5B\x83", 0, 0);
    if (i == npos) {
        TraceMessage("GetACPIPBLKInfo: Scaned off the end(1)");
        return {0, 0};
    }
    std::size_t j = Find(table, "CPU", i, 4);  // the word at +5
    if (j == npos) return {0, 0};
    TraceMessage("GetACPIPBLKInfo: Found the CPUx object!");
    std::uint32_t block = Word16(table, j + 5);
    std::size_t k = Find(table, "_PTC", i, 10);  // RegLow ends at +14
    if (k == npos) {
        TraceMessage("GetACPIPBLKInfo: Scaned off the end(2) - returning TRUE");
        return {1, block};
    }
    TraceMessage("GetACPIPBLKInfo: Found _PTC Object!");
    std::uint32_t asi = table[k + 6], rbw = table[k + 7], rbo = table[k + 8];
    std::uint32_t reg_low = Word32(table, k + 10);
    TraceFormat("GetACPIPBLKInfo: ASI: %d RBW: %d RBO: %d RegLow: 0x%x", static_cast<int>(asi),
                static_cast<int>(rbw), static_cast<int>(rbo), reg_low);
    std::uint32_t mask = rbw >= 32 ? 0xFFFFFFFFu : (1u << rbw) - 1;
    return {1, (reg_low >> (rbo % 32)) & mask};
}

int GetACPIPBLKInfo(ThrottleControl* chipset) {
    chipset->BlockAddress = 0;
    PblkScan scan{0, 0};
    if (auto key = reg::open_key(reg::Root::LocalMachine, "HARDWARE\\ACPI\\DSDT"); !key) {
        TraceMessage("GetACPIPBLKInfo: RegOpenKeyEx failed");
    } else if (auto table = ReadTable(*key); !table) {
        TraceMessage("GetACPIPBLKInfo: RegQueryValueEx failed");
    } else {
        scan = ScanDsdt(table->data);
    }
    chipset->BlockAddress = scan.BlockAddress;
    TraceFormat("GetACPIPBLKInfo: PBLKAddress: 0x%x", chipset->BlockAddress);
    return scan.result;
}

// Only the DSDT decides the result; a failed FADT read does not stop the second reader.
int ReadAcpiTables(ThrottleControl* chipset) {
    GetFADTInfo(chipset);
    return GetACPIPBLKInfo(chipset);
}
