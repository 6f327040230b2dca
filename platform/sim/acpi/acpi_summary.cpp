#include "sim/acpi/acpi_summary.h"

#include <algorithm>
#include <string_view>

#include "sim/acpi/acpi_tables.h"
#include "sim/state/le_words.h"

namespace platform::sim {
namespace {

std::size_t find(std::span<const std::uint8_t> t, std::string_view pattern, std::size_t from) {
    auto at = std::search(t.begin() + static_cast<std::ptrdiff_t>(std::min(from, t.size())),
                          t.end(), pattern.begin(), pattern.end(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return at == t.end() ? std::string_view::npos : static_cast<std::size_t>(at - t.begin());
}

}  // namespace

FadtStatus summarize_fadt(std::span<const std::uint8_t> t) {
    FadtStatus s;
    s.length = static_cast<std::uint32_t>(t.size());
    if (t.size() > 8) s.revision = t[8];
    if (t.size() > kFadtDutyWidth) {
        s.duty_offset = t[kFadtDutyOffset];
        s.duty_width = t[kFadtDutyWidth];
    }
    return s;
}

DsdtStatus summarize_dsdt(std::span<const std::uint8_t> t) {
    DsdtStatus s;
    s.length = static_cast<std::uint32_t>(t.size());
    const std::size_t processor = find(t, "\x5B\x83", std::min(t.size(), kAcpiHeaderSize));
    if (processor == std::string_view::npos || processor + 3 > t.size()) return s;
    // ProcessorOp, its package length (the lead byte's top bits count the bytes that follow),
    // the name, the ProcID, the block address.
    std::size_t name = processor + 3 + (t[processor + 2] >> 6);
    if (name + 9 <= t.size() && get32(t, name + 5) != 0) {
        s.block_from = BlockSource::Processor;
        s.processor_block = get32(t, name + 5);
        return s;
    }
    std::size_t ptc = find(t, "_PTC", processor);
    if (ptc == std::string_view::npos || ptc + 14 > t.size() || t[ptc + 4] != 0x82) return s;
    s.block_from = BlockSource::Ptc;
    s.ptc_bit_width = t[ptc + 7];
    s.ptc_bit_offset = t[ptc + 8];
    s.processor_block = get32(t, ptc + 10);
    return s;
}

}  // namespace platform::sim
