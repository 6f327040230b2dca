#include "sim/acpi/acpi_tables.h"

#include <string_view>

#include "platform/files.h"
#include "sim/acpi/chipset.h"
#include "sim/state/le_words.h"

namespace platform::sim {
namespace {

using registry::Bytes;

// A notebook's tables are tens of KiB, a large server's DSDT some hundreds.
constexpr std::uintmax_t kMostTableBytes = 1u << 20;

// Where the firmware put the tables in physical memory, as the pointers between them say.
constexpr std::uint32_t kFacsAddress = 0x3FEFF000;
constexpr std::uint32_t kDsdtAddress = 0x3FEF0C00;
constexpr std::uint32_t kOemRevision = 1;
constexpr std::string_view kCreatorId = "OASL";  // the firmware vendor's table compiler
constexpr std::uint32_t kCreatorRevision = 0x20060101;

void put_text(Bytes& t, std::size_t at, std::string_view text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        t[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}

void put_header(Bytes& t, std::string_view signature, std::uint8_t revision,
                const AcpiProfile& acpi) {
    put_text(t, 0, signature, 4);
    put32(t, 4, static_cast<std::uint32_t>(t.size()));
    t[8] = revision;
    put_text(t, 10, acpi.oem_id, 6);
    put_text(t, 16, acpi.oem_table_id, 8);
    put32(t, 24, kOemRevision);
    put_text(t, 28, kCreatorId, 4);
    put32(t, 32, kCreatorRevision);
}

// A generic address structure: space, bit width, bit offset, access size, 64-bit address.
void put_gas(Bytes& t, std::size_t at, std::uint8_t space, std::uint8_t bits,
             std::uint32_t address) {
    t[at] = space;
    t[at + 1] = bits;
    t[at + 2] = 0;
    t[at + 3] = 0;
    put32(t, at + 4, address);
    put32(t, at + 8, 0);
}

constexpr std::uint8_t kSystemIo = 1;  // the address space of a register

// ---- AML ----

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes);
}
void append(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
void append32(Bytes& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, v);
}

// A package's length counts its own encoding: one byte up to 63, else a lead byte holding the
// count of the bytes that follow and the low nibble.
Bytes package_length(std::size_t contents) {
    std::size_t follow = contents + 1 <= 0x3F      ? 0
                         : contents + 2 <= 0xFFF   ? 1
                         : contents + 3 <= 0xFFFFF ? 2
                                                   : 3;
    std::size_t total = contents + 1 + follow;
    if (follow == 0) return {static_cast<std::uint8_t>(total)};
    Bytes out{static_cast<std::uint8_t>(follow << 6 | (total & 0xF))};
    for (std::size_t i = 0; i < follow; ++i)
        out.push_back(static_cast<std::uint8_t>(total >> (4 + 8 * i)));
    return out;
}

// An opcode, its package length, then the package.
Bytes package(std::initializer_list<std::uint8_t> opcode, const Bytes& contents) {
    Bytes out(opcode);
    append(out, package_length(contents.size()));
    append(out, contents);
    return out;
}

// The processor block's control register as a register descriptor: system I/O, its bit width
// and offset, then its 64-bit address.
Bytes ptc_object(const Profile& p) {
    Bytes out{0x08};  // NameOp
    append(out, "_PTC");
    append(out, {0x82, 0x0C, kSystemIo, static_cast<std::uint8_t>(p.acpi.ptc_bit_width),
                 static_cast<std::uint8_t>(p.acpi.ptc_bit_offset), 0});
    append32(out, p.chipset.pm_base + kProcessorBlockOffset);
    append32(out, 0);
    return out;
}

// CPU0 .. CPU9, CPUA .. CPUV: four characters for every processor there can be.
std::string processor_name(std::uint32_t n) {
    return std::string("CPU") + "0123456789ABCDEFGHIJKLMNOPQRSTUV"[n % 32];
}

Bytes processor_object(const Profile& p, std::uint32_t n) {
    std::uint32_t block =
        p.acpi.pblk == BlockSource::Processor ? p.chipset.pm_base + kProcessorBlockOffset : 0;
    Bytes contents;
    append(contents, processor_name(n));
    contents.push_back(static_cast<std::uint8_t>(n));  // ProcID
    append32(contents, block);
    contents.push_back(block ? 6 : 0);  // P_CNT, P_LVL2, P_LVL3
    if (n == 0 && p.acpi.pblk == BlockSource::Ptc) append(contents, ptc_object(p));
    return package({0x5B, 0x83}, contents);  // ProcessorOp
}

LoadedTables refuse(const std::string& key, const std::filesystem::path& file,
                    const std::string& why) {
    return {std::nullopt, "acpi." + key + ": " + file.string() + " " + why};
}

}  // namespace

void set_checksum(Bytes& table) {
    table[9] = 0;
    std::uint8_t sum = 0;
    for (auto b : table) sum = static_cast<std::uint8_t>(sum + b);
    table[9] = static_cast<std::uint8_t>(-sum);
}

Bytes build_fadt(const Profile& p) {
    // Revision 3 is the 2.0 layout with the extended addresses; revision 2 is the 1.0 layout
    // with the reset register after it.
    const bool extended = p.acpi.fadt_revision == 3;
    Bytes t(extended ? 244 : 129, 0);
    put_header(t, "FACP", static_cast<std::uint8_t>(p.acpi.fadt_revision), p.acpi);
    const std::uint32_t pm = p.chipset.pm_base;
    put32(t, 36, kFacsAddress);
    put32(t, 40, kDsdtAddress);
    if (extended) t[45] = 2;  // preferred profile: mobile
    put16(t, 46, 9);          // SCI interrupt
    put32(t, 48, 0xB2);       // SMI command port, with its enable and disable values
    t[52] = 0xA0;
    t[53] = 0xA1;
    put32(t, 56, pm);         // PM1a event block
    put32(t, 64, pm + 4);     // PM1a control block
    put32(t, 72, pm + 0x50);  // PM2 control block
    put32(t, 76, pm + 8);     // PM timer
    put32(t, 80, pm + 0x28);  // GPE0 block
    // The blocks' lengths: PM1 event, PM1 control, PM2 control, PM timer, GPE0.
    t[88] = 4;
    t[89] = 2;
    t[90] = 1;
    t[91] = 4;
    t[92] = 8;
    put16(t, 96, 1);   // C2 latency: C2 is there
    put16(t, 98, 85);  // C3 latency: C3 is there
    t[kFadtDutyOffset] =
        static_cast<std::uint8_t>(p.acpi.duty_offset.value_or(p.chipset.duty_offset));
    t[kFadtDutyWidth] = static_cast<std::uint8_t>(p.acpi.duty_width.value_or(p.chipset.duty_width));
    t[106] = 0x0D;                   // RTC day alarm index
    t[108] = 0x32;                   // RTC century index
    if (extended) put16(t, 109, 3);  // legacy devices and an 8042
    // WBINVD, C1 on every processor, sleep button as a control method, RTC wake from S4,
    // reset register.
    put32(t, 112, 1u << 0 | 1u << 2 | 1u << 5 | 1u << 7 | 1u << 10);
    put_gas(t, 116, kSystemIo, 8, 0xCF9);
    t[128] = 6;  // the reset value
    if (extended) {
        put32(t, 132, kFacsAddress);
        put32(t, 140, kDsdtAddress);
        put_gas(t, 148, kSystemIo, 32, pm);
        put_gas(t, 172, kSystemIo, 16, pm + 4);
        put_gas(t, 196, kSystemIo, 8, pm + 0x50);
        put_gas(t, 208, kSystemIo, 32, pm + 8);
        put_gas(t, 220, kSystemIo, 64, pm + 0x28);
    }
    set_checksum(t);
    return t;
}

Bytes build_dsdt(const Profile& p) {
    // Scope(\_PR) { Processor(CPU0, 0, block, 6) {...} ... }
    Bytes scope;
    append(scope, "\\_PR_");
    for (std::uint32_t n = 0; n < p.processor.count; ++n) append(scope, processor_object(p, n));
    Bytes t(kAcpiHeaderSize, 0);
    append(t, package({0x10}, scope));  // ScopeOp
    put_header(t, "DSDT", 1, p.acpi);
    set_checksum(t);
    return t;
}

LoadedTables machine_tables(const Profile& p) {
    AcpiTables tables;
    struct Source {
        const char* key;
        const std::string& file;
        Bytes& table;
        Bytes (*build)(const Profile&);
    } sources[] = {{"fadt_file", p.acpi.fadt_file, tables.fadt, build_fadt},
                   {"dsdt_file", p.acpi.dsdt_file, tables.dsdt, build_dsdt}};
    for (const Source& s : sources) {
        if (s.file.empty()) {
            s.table = s.build(p);
            continue;
        }
        std::filesystem::path path = profile_file_path(p, s.file);
        auto file = files::read_host_file(path, kMostTableBytes);
        if (!file.bytes) return refuse(s.key, path, file.refusal);
        const std::string& bytes = *file.bytes;
        if (bytes.size() < kAcpiHeaderSize)
            return refuse(
                s.key, path,
                "holds " + std::to_string(bytes.size()) + " bytes, less than a table header (36)");
        s.table.assign(bytes.begin(), bytes.end());
    }
    return {tables, {}};
}

}  // namespace platform::sim
