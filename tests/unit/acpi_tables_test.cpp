// The firmware's tables built from a profile: headers, the FADT's layouts and the DSDT's
// processor objects, read back byte by byte.
#include "sim/acpi/acpi_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string_view>

#include "sim/acpi/acpi_hive.h"
#include "sim/state/le_words.h"

namespace {

namespace sim = platform::sim;
using Bytes = platform::registry::Bytes;

// A parse failure is recorded but doesn't stop the test, since a fatal assertion can't be used in
// a function that returns a value. The default profile stands in, so later checks may fail as
// well; the first message is the one to read.
sim::Profile Parse(const std::string& toml) {
    auto loaded = sim::parse_profile(toml, "test");
    EXPECT_TRUE(loaded.profile) << loaded.error;
    return loaded.profile.value_or(sim::Profile{});
}

// There is no bounds check: the caller must know that `at + size` lies within the table.
std::string Text(const Bytes& t, std::size_t at, std::size_t size) {
    return {t.begin() + at, t.begin() + at + size};
}

// Adds the bytes modulo 256, so 0xFF + 0x01 gives 0. The initial value's type is what keeps the
// running total to one byte. An ACPI table is valid when this sum is zero, its checksum byte
// included.
std::uint8_t Sum(const Bytes& t) {
    return std::accumulate(t.begin(), t.end(), std::uint8_t{0}, [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(a + b);
    });
}

// Every position where `pattern` starts.
std::vector<std::size_t> FindAll(const Bytes& t, std::string_view pattern) {
    std::vector<std::size_t> at;
    // The search resumes one byte after the last hit, so overlapping matches are found too. A miss
    // ends the loop before `++it` can step past the end.
    for (auto it = t.begin(); (it = std::search(it, t.end(), pattern.begin(), pattern.end(),
                                                [](std::uint8_t a, char b) {
                                                    // Where char is signed, '\x83' would compare as -125
                                                    // and never equal the byte 131, hence the cast.
                                                    return a == static_cast<std::uint8_t>(b);
                                                })) != t.end();
         ++it)
        at.push_back(static_cast<std::size_t>(it - t.begin()));
    return at;
}

TEST(AcpiTables, HeadersCarryTheirSignatureLengthIdsAndAZeroSum) {
    struct Case {
        const char* toml;
        Bytes (*build)(const sim::Profile&);
        const char* signature;
        std::uint8_t revision;
        std::size_t length;
    } cases[] = {
        {"", sim::build_fadt, "FACP", 3, 244},
        {"[acpi]\nfadt_revision = 2\n", sim::build_fadt, "FACP", 2, 129},
        // The scope, two processor objects of 13 bytes.
        {"", sim::build_dsdt, "DSDT", 1, 36 + 2 + 5 + 2 * 13},
        // A two-byte scope length, the first object holding its _PTC.
        {"[acpi]\npblk = \"ptc\"\n[processor]\ncount = 32\n", sim::build_dsdt, "DSDT", 1,
         36 + 3 + 5 + 32 + 31 * 13},
    };
    // The plain DSDT comes to 36 + 2 + 5 + 26 = 69 bytes. With 32 processors and a _PTC it is 36 +
    // 3 + 5 + 32 + 403 = 479, the first object being 19 bytes longer than the others.
    for (const auto& c : cases) {
        Bytes t = c.build(Parse(c.toml));
        SCOPED_TRACE(std::string(c.signature) + " " + c.toml);
        EXPECT_EQ(t.size(), c.length);
        EXPECT_EQ(Text(t, 0, 4), c.signature);
        EXPECT_EQ(sim::get32(t, 4), t.size());
        EXPECT_EQ(t[8], c.revision);
        EXPECT_EQ(Sum(t), 0);
        EXPECT_EQ(Text(t, 10, 6), "ORVAN ");
        EXPECT_EQ(Text(t, 16, 8), "K2000   ");
        EXPECT_EQ(sim::get32(t, 24), 1u);
    }
    // The two ids are adjacent fields of 6 and 8 bytes, so one read of 14 covers both: a
    // full-width id without padding, then "T" with seven spaces. The sum is checked again because
    // the ids are part of it.
    auto renamed = sim::build_dsdt(Parse("[acpi]\noem_id = \"ABCDEF\"\noem_table_id = \"T\"\n"));
    EXPECT_EQ(Text(renamed, 10, 14), "ABCDEFT       ");
    EXPECT_EQ(Sum(renamed), 0);
}

// The duty field can be set in two sections. In the last case [acpi] gives offset 5 and [chipset]
// gives 2, and the table carries 5. A width of 0 is written as it is and leaves the offset at 1.
TEST(AcpiTables, TheFadtPlacesThePowerManagementBlocksAndTheDutyField) {
    struct Case {
        const char* toml;
        std::uint32_t pm_base;
        std::uint8_t duty_offset, duty_width;
    } cases[] = {
        {"", 0x1000, 1, 3},
        {"[chipset]\npm_base = 0x400\nduty_offset = 2\nduty_width = 2\n", 0x400, 2, 2},
        {"[acpi]\nduty_width = 0\n", 0x1000, 1, 0},
        {"[chipset]\nduty_offset = 2\n[acpi]\nduty_offset = 5\nduty_width = 1\nfadt_revision = 2\n",
         0x1000, 5, 1},
    };
    for (const auto& c : cases) {
        Bytes t = sim::build_fadt(Parse(c.toml));
        SCOPED_TRACE(c.toml);
        EXPECT_EQ(sim::get32(t, 56), c.pm_base) << "PM1a event block";
        EXPECT_EQ(sim::get32(t, 64), c.pm_base + 4) << "PM1a control block";
        EXPECT_EQ(sim::get32(t, 76), c.pm_base + 8) << "PM timer";
        EXPECT_EQ(t[88], 4);
        EXPECT_EQ(t[89], 2);
        EXPECT_EQ(t[91], 4);
        // In the FADT a C2 latency above 100 or a C3 latency above 1000 means that the state is
        // not supported, so these upper bounds test for presence.
        EXPECT_LE(sim::get16(t, 96), 100) << "C2 is there";
        EXPECT_LE(sim::get16(t, 98), 1000) << "C3 is there";
        EXPECT_EQ(t[104], c.duty_offset);
        EXPECT_EQ(t[105], c.duty_width);
        EXPECT_NE(sim::get32(t, 40), 0u) << "the DSDT's address";
        EXPECT_EQ(t[116], 1) << "the reset register is an I/O port";
    }
    // These fields lie beyond the 129 bytes of a revision 2 table, so they are read from a default
    // revision 3 table and not in the loop above, whose last case is too short.
    Bytes extended = sim::build_fadt(Parse(""));
    EXPECT_EQ(sim::get32(extended, 140), sim::get32(extended, 40)) << "X_DSDT";
    EXPECT_EQ(extended[208], 1);
    EXPECT_EQ(sim::get32(extended, 212), 0x1008u) << "X_PM_TMR_BLK";
}

TEST(AcpiTables, EveryProcessorHasAnObjectNamingTheBlock) {
    Bytes t = sim::build_dsdt(Parse("[chipset]\npm_base = 0x2000\n"));
    auto objects = FindAll(t, "\x5B\x83");
    ASSERT_EQ(objects.size(), 2u);
    for (std::size_t n = 0; n < objects.size(); ++n) {
        std::size_t at = objects[n];
        // The length counts its own byte but not the two opcode bytes: 1 + 4 for the name + 1 for
        // the id + 4 for the address + 1 for the block length = 11, or 13 for the whole object.
        EXPECT_EQ(t[at + 2], 11) << "a one-byte package length";
        EXPECT_EQ(Text(t, at + 3, 4), "CPU" + std::to_string(n));
        EXPECT_EQ(t[at + 7], n) << "ProcID";
        // The block lies 0x10 above pm_base: 0x2000 + 0x10.
        EXPECT_EQ(sim::get32(t, at + 8), 0x2010u);
        EXPECT_EQ(t[at + 12], 6);
    }
    auto names = FindAll(t, "CPU");
    ASSERT_FALSE(names.empty());
    // Four name bytes and the ProcID come before the address, so this word is its low half.
    EXPECT_EQ(sim::get16(t, names[0] + 5), 0x2010) << "the word five bytes after the name";
    EXPECT_TRUE(FindAll(t, "_PTC").empty());
    EXPECT_EQ(t[sim::kAcpiHeaderSize], 0x10) << "all inside a scope";
    EXPECT_EQ(Text(t, sim::kAcpiHeaderSize + 2, 5), "\\_PR_");
}

TEST(AcpiTables, ThePtcRegisterFollowsTheFirstProcessorsName) {
    struct Case {
        const char* toml;
        std::uint8_t width, offset;
    } cases[] = {
        {"[acpi]\npblk = \"ptc\"\n", 32, 0},
        {"[acpi]\npblk = \"ptc\"\nptc_bit_width = 8\nptc_bit_offset = 4\n", 8, 4},
    };
    for (const auto& c : cases) {
        Bytes t = sim::build_dsdt(Parse(c.toml));
        SCOPED_TRACE(c.toml);
        auto objects = FindAll(t, "\x5B\x83");
        auto ptc = FindAll(t, "_PTC");
        // Both counts must be fatal checks, since the lines below index into these vectors.
        ASSERT_EQ(objects.size(), 2u);
        ASSERT_EQ(ptc.size(), 1u);
        EXPECT_GT(ptc[0], objects[0] + 7) << "after the first processor's name";
        EXPECT_LT(ptc[0], objects[1]) << "inside the first processor's package";
        // The length is counted from its own byte, two after the object's start, so start + 2 +
        // length is where the next object must begin. A length that left out the _PTC would end
        // too early.
        EXPECT_EQ(objects[0] + t[objects[0] + 2] + 2, objects[1]) << "the package holds it";
        for (std::size_t at : objects)
            EXPECT_EQ(sim::get32(t, at + 8), 0u) << "no block in the processor objects";
        std::size_t k = ptc[0];
        EXPECT_EQ(t[k + 4], 0x82);
        EXPECT_EQ(t[k + 5], 0x0C);
        EXPECT_EQ(t[k + 6], 1) << "system I/O";
        EXPECT_EQ(t[k + 7], c.width);
        EXPECT_EQ(t[k + 8], c.offset);
        EXPECT_EQ(t[k + 9], 0);
        // This is the default pm_base 0x1000 + 0x10, the address the processor objects would
        // otherwise carry; the next check covers the upper half of the 64-bit address.
        EXPECT_EQ(sim::get32(t, k + 10), 0x1010u);
        EXPECT_EQ(sim::get32(t, k + 14), 0u);
    }
}

// The processor objects look as they do in the "ptc" case, with a zero address, but here no _PTC
// takes the block's place.
TEST(AcpiTables, WithoutABlockTheProcessorsNameNone) {
    Bytes t = sim::build_dsdt(Parse("[acpi]\npblk = \"none\"\n"));
    auto objects = FindAll(t, "\x5B\x83");
    ASSERT_EQ(objects.size(), 2u);
    for (std::size_t at : objects) EXPECT_EQ(sim::get32(t, at + 8), 0u);
    EXPECT_TRUE(FindAll(t, "_PTC").empty());
}

TEST(AcpiTables, ManyProcessorsNeedALongerScopeLengthAndDistinctNames) {
    Bytes t = sim::build_dsdt(Parse("[processor]\ncount = 32\n"));
    auto objects = FindAll(t, "\x5B\x83");
    ASSERT_EQ(objects.size(), 32u);
    // The scope's package length: a lead byte saying one more byte follows, counting to the end.
    std::uint8_t lead = t[sim::kAcpiHeaderSize + 1];
    EXPECT_EQ(lead >> 6, 1);
    // The lead byte gives the low four bits and the next byte the bits above them. Here the length
    // is 2 + 5 + 32 * 13 = 423, or 0x1A7: 7 from the lead byte and 0x1A from the next.
    std::size_t length = (lead & 0xF) | t[sim::kAcpiHeaderSize + 2] << 4;
    EXPECT_EQ(sim::kAcpiHeaderSize + 1 + length, t.size());
    std::vector<std::string> names;
    for (std::size_t at : objects) names.push_back(Text(t, at + 3, 4));
    // std::unique only drops adjacent duplicates, so the names must be sorted first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    // Names have four characters, which leaves one for the index: 0 to 9, then A to V, with V
    // standing for 31.
    EXPECT_EQ(names.back(), "CPUV");
}

TEST(AcpiTables, TheKeyIsNamedByTheHeadersStrings) {
    Bytes t = sim::build_dsdt(Parse(""));
    EXPECT_EQ(sim::acpi_table_key("DSDT", t), "HARDWARE\\ACPI\\DSDT\\ORVAN_\\K2000___\\00000001");
    Bytes odd(36, 0);
    std::string_view ids =
        "A\\B C\x01"
        "TABLE  \x7F";
    std::copy(ids.begin(), ids.end(), odd.begin() + 10);
    // The ids above hold a backslash, spaces and control characters, which all become underscores;
    // a backslash left in would split the key into another level. The signature bytes stay zero,
    // so the key's table name comes from the argument. The revision is printed as eight hex
    // digits.
    sim::put32(odd, 24, 0xABCD0012);
    EXPECT_EQ(sim::acpi_table_key("FADT", odd), "HARDWARE\\ACPI\\FADT\\A_B_C_\\TABLE___\\ABCD0012");
}

}  // namespace
