// The support driver on the chipset: the probe by chipset id, the processor block from a PCI
// configuration address, and throttling read and written through the I/O port a request names.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "platform/sim/controls.h"
#include "platform/sim/machine.h"
#include "sim/state/le_words.h"
#include "support/kelvo_device.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
using sim::get32;
using sim::put32;

// The probe and block codes take four bytes in. The two read codes take the whole record and give
// one back, while the set code takes a record and returns nothing.
constexpr std::uint32_t kChipsetInfo = 0x222018, kBlockAddress = 0x22201C,
                        kDefaultThrottle = 0x222020, kThrottle = 0x222024, kSetThrottle = 0x222028;
// The 68-byte record: the processor's sub-record at 12, the chipset's at 36, each BlockAddress,
// Register, Value, DutyOffset, DutyWidth, Mask.
constexpr std::size_t kProcessor = 12, kChipset = 36, kEnabled = 60, kNumber = 64;
// These offsets count from the start of a sub-record, so the chipset's Value lies at 36 + 8 = 44.
// Six 4-byte fields make 24 bytes, which is why the chipset's part starts at 12 + 24 and the flag
// after it at 36 + 24 = 60.
constexpr std::size_t kBlock = 0, kRegister = 4, kValue = 8, kOffset = 12, kWidth = 16, kMask = 20;
using Record = std::array<std::uint8_t, 68>;

class ChipsetDriver : public ::testing::Test {
protected:
    ChipsetDriver() { Boot(""); }
    // Restarts the machine with the given profile text. The old device is let go before the
    // machine under it is replaced, and the new one can only be opened once the machine runs.
    void Boot(const std::string& toml) {
        device_.reset();
        machine_.boot_text(toml, "chipset");
        device_ = kelvo_test::start_kelvo_device();
        ASSERT_TRUE(device_);
    }
    // Gives the probe's answer byte, or nothing when the call fails or does not return exactly one
    // byte. The output starts at 7, so a byte the driver never wrote cannot pass for 0 or 1.
    std::optional<std::uint8_t> Present(std::uint32_t id) {
        std::uint8_t in[4], out[1] = {7};
        put32(in, 0, id);
        std::uint32_t returned = 0;
        if (!device_->io_control(kChipsetInfo, in, out, returned) || returned != 1)
            return std::nullopt;
        return out[0];
    }
    // Gives the 24-byte block, laid out like one sub-record of the throttle record, or nothing
    // when the driver refuses the address.
    std::optional<std::array<std::uint8_t, 24>> Block(std::uint32_t config_address) {
        std::uint8_t in[4];
        put32(in, 0, config_address);
        std::array<std::uint8_t, 24> out{};
        std::uint32_t returned = 0;
        if (!device_->io_control(kBlockAddress, in, out, returned)) return std::nullopt;
        EXPECT_EQ(returned, 24u);
        return out;
    }
    // A request for `processor` naming `port` as the chipset's block, with the caller's field.
    static Record Request(std::uint32_t processor, std::uint32_t port, std::uint32_t value = 0,
                          std::uint32_t enabled = 0) {
        // Whatever is not set below stays zero, the processor's whole sub-record included.
        Record r{};
        put32(r, kChipset + kBlock, port);
        put32(r, kChipset + kValue, value);
        // Offset 7, width 5 and this mask match no chipset used here, so finding them again in an
        // answer shows that the driver passed them through instead of filling in its own.
        put32(r, kChipset + kOffset, 7);
        put32(r, kChipset + kWidth, 5);
        put32(r, kChipset + kMask, 0x12345678);
        // 1 picks the processor's own mechanism, 0 the chipset's block.
        put32(r, kEnabled, enabled);
        put32(r, kNumber, processor);
        return r;
    }
    // Serves both read codes. Input and output are separate records, so the caller's fields in the
    // answer were put there by the driver.
    std::optional<Record> Get(std::uint32_t code, const Record& in) {
        Record out{};
        std::uint32_t returned = 0;
        if (!device_->io_control(code, in, out, returned)) return std::nullopt;
        EXPECT_EQ(returned, 68u);
        return out;
    }
    bool Set(const Record& in) {
        std::uint32_t returned = 0;
        return device_->io_control(kSetThrottle, in, {}, returned);
    }
    // Reads with a Value of 0 in the request, so another value in the answer comes from the port.
    // After a failed read 0xDEAD keeps the caller's comparison failing as well.
    std::uint32_t ChipsetValue(std::uint32_t processor, std::uint32_t port) {
        auto r = Get(kThrottle, Request(processor, port));
        EXPECT_TRUE(r);
        return r ? get32(*r, kChipset + kValue) : 0xDEAD;
    }

    // Members are destroyed in reverse order, so the device goes before the machine it belongs to.
    kelvo_test::TempMachine machine_;
    std::unique_ptr<platform::devices::Device> device_;
};

// The id holds the device id in its upper half and the vendor id in its lower: 0x27B91A2B is
// device 27B9 of vendor 1A2B, and the same halves swapped must not match. The last case moves the
// chipset to device 7, function 3, so a probe of one fixed place would miss it.
TEST_F(ChipsetDriver, TheProbeFindsAFunctionWithTheIdThatCanModulate) {
    struct Case {
        const char* toml;
        std::uint32_t id;
        std::uint8_t present;
    } cases[] = {
        {"", 0x27B91A2B, 1},
        {"", 0x27311A2B, 0},
        {"", 0x1A2B27B9, 0},
        {"[chipset]\nmodulation = false\n", 0x27B91A2B, 0},
        {"[chipset]\ndevice_id = 0x2731\npci_device = 7\npci_function = 3\n", 0x27311A2B, 1},
    };
    for (const auto& c : cases) {
        Boot(c.toml);
        // A failed call gives an empty optional, which differs from 0 too: an absent chipset has
        // to be answered, not refused.
        EXPECT_EQ(Present(c.id), c.present) << c.toml << std::hex << " id 0x" << c.id;
    }
    std::uint8_t in[3] = {}, out[1];
    std::uint32_t returned = 0;
    EXPECT_FALSE(device_->io_control(kChipsetInfo, in, out, returned)) << "four bytes in";
}

// An address has the enable bit 31, the bus from bit 16, the device from bit 11, the function from
// bit 8 and the register below. 0x8000F840 is thus bus 0, device 31, function 0, register 0x40,
// and 0x80003B40 is device 7, function 3. The block lies 0x10 above the power-management base:
// 0x1000 gives 0x1010, 0x400 gives 0x410.
TEST_F(ChipsetDriver, TheBlockComesOnlyFromTheChipsetsIoBaseRegister) {
    struct Case {
        const char* toml;
        std::uint32_t address;
        std::uint32_t block, offset, width, mask;
    } cases[] = {
        {"", 0x8000F840, 0x1010, 1, 3, 0xFFFFFFE1},
        {"[chipset]\nduty_offset = 2\nduty_width = 2\npm_base = 0x400\n", 0x8000F840, 0x410, 2, 2,
         0xFFFFFFE3},
        {"[chipset]\npci_device = 7\npci_function = 3\n", 0x80003B40, 0x1010, 1, 3, 0xFFFFFFE1},
    };
    for (const auto& c : cases) {
        Boot(c.toml);
        auto b = Block(c.address);
        ASSERT_TRUE(b) << c.toml;
        EXPECT_EQ(get32(*b, kBlock), c.block);
        EXPECT_EQ(get32(*b, kRegister), c.block);
        EXPECT_EQ(get32(*b, kValue), 0u);
        EXPECT_EQ(get32(*b, kOffset), c.offset);
        EXPECT_EQ(get32(*b, kWidth), c.width);
        // The mask keeps the bits outside the duty field and the enable bit 4. Offset 1 and width
        // 3 cover 0x0E, with 0x10 that is 0x1E, inverted 0xFFFFFFE1; offset 2 and width 2 give
        // 0x0C + 0x10 = 0x1C, so 0xFFFFFFE3.
        EXPECT_EQ(get32(*b, kMask), c.mask);
    }
    // The last case left the chipset at device 7, so the default place has to be restored first.
    Boot("");
    ASSERT_TRUE(Set(Request(0, 0x1010, 0x18)));
    EXPECT_EQ(get32(Block(0x8000F840).value(), kValue), 0x18u)
        << "the control register as it is now";
    // In turn: a function without the chipset, register 0, the register after the right one, the
    // enable bit missing, and bus 1.
    for (std::uint32_t wrong : {0x80003B40u, 0x8000F800u, 0x8000F844u, 0x0000F840u, 0x8001F840u})
        EXPECT_FALSE(Block(wrong)) << std::hex << wrong;
}

TEST_F(ChipsetDriver, ThrottlingIsReadThroughThePortTheRequestNames) {
    struct Case {
        std::uint32_t port;
        std::uint32_t value;
    } cases[] = {
        {0x1010, 0},           // the processor block
        {0x1020, 0xFFFFFFFF},  // nothing decodes it
        {0, 0},                // no block known
    };
    // Both read codes must treat the chipset's part alike, so each port is tried with each of
    // them.
    for (std::uint32_t code : {kDefaultThrottle, kThrottle})
        for (const auto& c : cases) {
            auto r = Get(code, Request(1, c.port));
            ASSERT_TRUE(r);
            SCOPED_TRACE(std::to_string(code) + " port " + std::to_string(c.port));
            EXPECT_EQ(get32(*r, kChipset + kRegister), c.port);
            EXPECT_EQ(get32(*r, kChipset + kValue), c.value);
            EXPECT_EQ(get32(*r, kChipset + kBlock), c.port) << "the caller's record is left";
            EXPECT_EQ(get32(*r, kChipset + kOffset), 7u);
            EXPECT_EQ(get32(*r, kChipset + kWidth), 5u);
            EXPECT_EQ(get32(*r, kChipset + kMask), 0x12345678u);
            // The request carried zero here, so this register number was filled in by the driver.
            EXPECT_EQ(get32(*r, kProcessor + kRegister), 0x19Au);
            EXPECT_EQ(get32(*r, kNumber), 1u);
        }
    // The default read also reports the duty layout of the processor's own mechanism, which the
    // request left at zero.
    auto defaults = Get(kDefaultThrottle, Request(0, 0x1010));
    EXPECT_EQ(get32(*defaults, kProcessor + kOffset), 1u);
    EXPECT_EQ(get32(*defaults, kProcessor + kWidth), 3u);
    EXPECT_FALSE(Get(kThrottle, Request(2, 0x1010))) << "no third processor";
}

TEST_F(ChipsetDriver, AWriteToTheBlockPortThrottlesThePackage) {
    // 0x18 is the enable bit 0x10 plus a duty of 4 shifted left by one, and 4/8 of 1000 MHz is
    // 500.
    ASSERT_TRUE(Set(Request(0, 0x1010, 0x18)));  // enabled, four eighths
    EXPECT_EQ(ChipsetValue(0, 0x1010), 0x18u);
    EXPECT_EQ(ChipsetValue(1, 0x1010), 0x18u) << "the block is the package's";
    for (const auto& r : sim::processor_readings())
        EXPECT_EQ(r.mhz, 500u) << "half of the idle 1000 MHz";

    // 0x1A would be five eighths. Both writes report success yet change nothing, so the 0x18 from
    // before must still be read.
    ASSERT_TRUE(Set(Request(1, 0x1020, 0x1A)));  // a port nothing decodes
    ASSERT_TRUE(Set(Request(1, 0, 0x1A)));       // no block known
    EXPECT_EQ(ChipsetValue(0, 0x1010), 0x18u);
    // With the enable bit clear the processors return to their full idle frequency, although the
    // write names the other processor.
    ASSERT_TRUE(Set(Request(1, 0x1010, 0)));
    for (const auto& r : sim::processor_readings()) EXPECT_EQ(r.mhz, 1000u);

    Boot("[chipset]\nmodulation = false\n");
    ASSERT_TRUE(Set(Request(0, 0x1010, 0x18)));
    EXPECT_EQ(ChipsetValue(0, 0x1010), 0u) << "a chipset that cannot modulate keeps nothing";
    EXPECT_EQ(sim::processor_readings().at(0).mhz, 1000u);
}

TEST_F(ChipsetDriver, TheProcessorsOwnMechanismStaysWithItsProcessor) {
    // The chipset's value is 0x18 here as well, but with the flag set it must not reach the port.
    Record own = Request(1, 0x1010, 0x18, 1);
    // 0x1C is the enable bit plus 6 shifted left by one, so processor 1 drops to 6/8 of 1000 MHz,
    // which is 750, while processor 0 keeps 1000.
    put32(own, kProcessor + kValue, 0x1C);  // enabled, six eighths
    put32(own, kProcessor + kMask, 0xFFFFFFE1);
    ASSERT_TRUE(Set(own));
    auto one = Get(kThrottle, Request(1, 0x1010, 0, 1));
    EXPECT_EQ(get32(*one, kProcessor + kValue), 0x1Cu);
    EXPECT_EQ(get32(*one, kChipset + kValue), 0u) << "the chipset's register is untouched";
    EXPECT_EQ(get32(*Get(kThrottle, Request(0, 0x1010, 0, 1)), kProcessor + kValue), 0u);
    EXPECT_EQ(sim::processor_readings().at(1).mhz, 750u);
    EXPECT_EQ(sim::processor_readings().at(0).mhz, 1000u);
}

}  // namespace
