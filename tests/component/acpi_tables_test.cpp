// The ACPI table reader: the DSDT scan over crafted tables, and both readers on the registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "sensing/acpi_tables.h"
#include "support/component_fixture.h"

namespace {

namespace reg = platform::registry;
using ::testing::Contains;
using Bytes = std::vector<std::uint8_t>;

// Table text: pieces appended in order; words little-endian.
struct Table {
    Bytes bytes = Bytes(36, 'h');  // a header's worth of bytes the scan must look past
    Table& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Table& byte(std::uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    Table& word32(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(w >> (8 * i)));
        return *this;
    }
    Table& processor_op() { return byte(0x5B).byte(0x83); }
    // A processor object: package length, name, id, PBLK address and length.
    Table& processor(const std::string& name, std::uint32_t pblk) {
        return processor_op().byte(0x0B).text(name).byte(0).word32(pblk).byte(6);
    }
    Table& ptc(std::uint8_t rbw, std::uint8_t rbo, std::uint32_t reg_low) {
        return text("_PTC")
            .byte(0x82)
            .byte(0x0C)
            .byte(1)
            .byte(rbw)
            .byte(rbo)
            .byte(0)
            .word32(reg_low)
            .word32(0);
    }
};

struct ScanCase {
    const char* name;
    Bytes table;
    int result;
    std::uint32_t block;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class DsdtScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(DsdtScan, FindsTheProcessorBlock) {
    const auto& c = GetParam();
    auto scan = ScanDsdt(c.table);
    EXPECT_EQ(scan.result, c.result);
    EXPECT_EQ(scan.BlockAddress, c.block);
}

Bytes Cut(Bytes b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DsdtScan,
    ::testing::Values(
        ScanCase{"ProcessorObjectWithoutPtc",
                 Table().processor("CPU0", 0x1010).processor("CPU1", 0x1010).bytes, 1, 0x1010},
        ScanCase{"ProcessorsNamedOtherwise", Table().processor("PR00", 0x1010).text("_PTC").bytes,
                 0, 0},
        ScanCase{"CpuOnlyBeforeTheFirstProcessorOpcode",
                 Table().text("CPU0").processor("PR00", 0x1010).bytes, 0, 0},
        ScanCase{"NoProcessorOpcode", Table().text("CPU0").word32(0x1010).word32(0).bytes, 0, 0},
        ScanCase{"OpcodeSplitByTheEnd", Table().byte(0x5B).bytes, 0, 0},
        ScanCase{"PtcThirtyTwoBitsWide", Table().processor("CPU0", 0).ptc(32, 0, 0x410).bytes, 1,
                 0x410},
        ScanCase{"PtcZeroBitsWide", Table().processor("CPU0", 0x1010).ptc(0, 0, 0x410).bytes, 1, 0},
        ScanCase{"PtcOffsetAndWidth", Table().processor("CPU0", 0).ptc(8, 4, 0x1230).bytes, 1,
                 0x23},
        ScanCase{"PtcShiftTakenModulo32", Table().processor("CPU0", 0).ptc(8, 36, 0x1230).bytes, 1,
                 0x23},
        ScanCase{"PtcBetweenTheOpcodeAndTheName",
                 Table()
                     .processor_op()
                     .byte(0x20)
                     .ptc(32, 0, 0x2010)
                     .text("CPU0")
                     .byte(0)
                     .word32(0)
                     .byte(6)
                     .bytes,
                 1, 0x2010},
        ScanCase{"PtcBeforeTheOpcodeIsNotSeen",
                 Table().ptc(32, 0, 0x2010).processor("CPU0", 0x1010).bytes, 1, 0x1010},
        // Fields that would pass the end of the table make no match.
        ScanCase{"NameWhoseAddressPassesTheEnd",
                 Table().processor_op().byte(0x0B).text("CPU0").byte(0).byte(0x10).bytes, 0, 0},
        ScanCase{"PtcWhoseAddressPassesTheEnd",
                 Cut(Table().processor("CPU0", 0x1010).ptc(32, 0, 0x410).bytes, 5), 1, 0x1010},
        ScanCase{"PtcWhoseAddressEndsTheTable",
                 Cut(Table().processor("CPU0", 0x1010).ptc(32, 0, 0x410).bytes, 4), 1, 0x410},
        ScanCase{"Empty", Bytes{}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class AcpiTables : public kelvo_test::ComponentTest {
protected:
    AcpiTables() {
        g_Settings.OutputFlags |= DebugTrace;
        reg::delete_key(reg::Root::LocalMachine, "HARDWARE\\ACPI");
    }
    // The table under `path` with the value the OS gives it.
    static void Store(const std::string& path, const Bytes& table) {
        auto key = reg::create_key(reg::Root::LocalMachine, path);
        ASSERT_TRUE(key);
        ASSERT_TRUE(reg::set_value(*key, "00000000", reg::kBinary, table));
    }
    static Bytes Fadt(std::size_t size, std::uint8_t offset, std::uint8_t width) {
        Bytes b(size, 0);
        b[104] = offset;
        b[105] = width;
        return b;
    }
};

TEST_F(AcpiTables, TheFadtGivesTheDutyFieldThroughEveryLevel) {
    Store("HARDWARE\\ACPI\\FADT\\ORVAN_\\K2000___\\00000001", Fadt(244, 2, 2));
    Store("HARDWARE\\ACPI\\FADT\\ZZZ\\00000001", Fadt(244, 7, 7));  // not subkey 0
    ThrottleControl t{};
    ASSERT_EQ(GetFADTInfo(&t), 1);
    EXPECT_EQ(t.DutyOffset, 2u);
    EXPECT_EQ(t.DutyWidth, 2u);
    EXPECT_THAT(trace_texts(), Contains("GetFADTInfo: DTY_OFF: 2 DTY_WDT: 2"));
}

TEST_F(AcpiTables, AFadtWithoutADutyFieldGetsTheDefault) {
    Store("HARDWARE\\ACPI\\FADT\\ORVAN_\\K2000___\\00000001", Fadt(129, 1, 0));
    ThrottleControl t{};
    ASSERT_EQ(GetFADTInfo(&t), 1);
    EXPECT_EQ(t.DutyWidth, 3u);
    EXPECT_EQ(t.DutyOffset, 1u);
    EXPECT_THAT(
        trace_texts(),
        Contains(
            "ACPI Table indicates no chipset On Demand Clock Modulation support - setting to default"));
}

TEST_F(AcpiTables, AFadtThatCannotBeReadLeavesTheFieldsAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void()> store;
        const char* trace;
    } cases[] = {
        {"no key", [] {}, "GetFADTInfo: RegOpenKeyEx failed"},
        {"longer than 256 bytes",
         [] { Store("HARDWARE\\ACPI\\FADT\\ORVAN_\\K2000___\\00000001", Fadt(268, 1, 3)); },
         "GetFADTInfo: RegQueryValueEx failed"},
        {"too short for the duty field",
         [] { Store("HARDWARE\\ACPI\\FADT\\ORVAN_\\00000001", Bytes(100, 0)); },
         "GetFADTInfo: RegQueryValueEx failed"},
        {"no value at the bottom",
         [] {
             ASSERT_TRUE(reg::create_key(reg::Root::LocalMachine, "HARDWARE\\ACPI\\FADT\\A\\B"));
         },
         "GetFADTInfo: RegQueryValueEx failed"},
    };
    for (const auto& c : cases) {
        reg::delete_key(reg::Root::LocalMachine, "HARDWARE\\ACPI");
        c.store();
        traced();
        ThrottleControl t{};
        t.DutyOffset = 5;
        t.DutyWidth = 6;
        EXPECT_EQ(GetFADTInfo(&t), 0) << c.name;
        EXPECT_EQ(t.DutyOffset, 5u) << c.name;
        EXPECT_EQ(t.DutyWidth, 6u) << c.name;
        EXPECT_THAT(trace_texts(), Contains(c.trace)) << c.name;
    }
}

TEST_F(AcpiTables, TheDsdtGivesTheBlockAndEveryPathTracesIt) {
    Store("HARDWARE\\ACPI\\DSDT\\ORVAN_\\K2000___\\00000001",
          Table().processor("CPU0", 0x1010).bytes);
    ThrottleControl t{};
    EXPECT_EQ(ReadAcpiTables(&t), 1) << "the FADT's absence does not count";
    EXPECT_EQ(t.BlockAddress, 0x1010u);
    auto traces = trace_texts();
    EXPECT_THAT(traces, Contains("GetFADTInfo: RegOpenKeyEx failed"));
    EXPECT_THAT(traces, Contains("GetACPIPBLKInfo: Found the CPUx object!"));
    EXPECT_THAT(traces, Contains("GetACPIPBLKInfo: Scaned off the end(2) - returning TRUE"));
    EXPECT_EQ(traces.back(), "GetACPIPBLKInfo: PBLKAddress: 0x1010");
}

TEST_F(AcpiTables, ThePtcObjectIsTraced) {
    Store("HARDWARE\\ACPI\\DSDT\\ORVAN_\\00000001",
          Table().processor("CPU0", 0).ptc(32, 0, 0x1010).bytes);
    ThrottleControl t{};
    EXPECT_EQ(GetACPIPBLKInfo(&t), 1);
    auto traces = trace_texts();
    EXPECT_THAT(traces, Contains("GetACPIPBLKInfo: Found _PTC Object!"));
    EXPECT_THAT(traces, Contains("GetACPIPBLKInfo: ASI: 1 RBW: 32 RBO: 0 RegLow: 0x1010"));
    EXPECT_EQ(t.BlockAddress, 0x1010u);
}

TEST_F(AcpiTables, AMissingDsdtClearsTheBlock) {
    ThrottleControl t{};
    t.BlockAddress = 0x1234;
    EXPECT_EQ(GetACPIPBLKInfo(&t), 0);
    EXPECT_EQ(t.BlockAddress, 0u);
    auto traces = trace_texts();
    EXPECT_THAT(traces, Contains("GetACPIPBLKInfo: RegOpenKeyEx failed"));
    EXPECT_EQ(traces.back(), "GetACPIPBLKInfo: PBLKAddress: 0x0");
    ASSERT_TRUE(reg::create_key(reg::Root::LocalMachine, "HARDWARE\\ACPI\\DSDT\\ORVAN_"));
    EXPECT_EQ(GetACPIPBLKInfo(&t), 0);
    EXPECT_THAT(trace_texts(), Contains("GetACPIPBLKInfo: RegQueryValueEx failed"));
}

}  // namespace
