#include "sim/state/registers.h"

#include <gtest/gtest.h>

namespace {

using platform::sim::reg::Field;

TEST(RegisterField, ReadsAndWritesItsOwnBitsOnly) {
    constexpr Field readout{16, 7};
    // Seven bits from bit 16 up: 0x7F shifted left by 16.
    EXPECT_EQ(readout.mask(), 0x007F0000u);
    EXPECT_EQ(readout.get(0xFFFFFFFFu), 0x7Fu);
    EXPECT_EQ(readout.get(0x80320010u), 0x32u);
    EXPECT_EQ(readout.of(0x32), 0x00320000u);
    // The low seven bits of 0x1B2 are 0x32.
    EXPECT_EQ(readout.of(0x1B2), 0x00320000u) << "a value wider than the field is cut to it";
    EXPECT_TRUE(readout.set_in(0x00010000u));
    // Bits 0 to 15 and 31 all lie outside the field.
    EXPECT_FALSE(readout.set_in(0x8000FFFFu));
}

TEST(RegisterField, AOneBitFieldIsAFlagAnywhereInTheRegister) {
    // The width left out is 1.
    constexpr Field high{62};
    EXPECT_EQ(high.mask(), std::uint64_t{1} << 62);
    EXPECT_EQ(high.of(1), std::uint64_t{1} << 62);
    EXPECT_EQ(high.get(~std::uint64_t{0}), 1u);
    EXPECT_FALSE(high.set_in(~(std::uint64_t{1} << 62)));
    EXPECT_EQ((Field{0, 0}.mask()), 0u) << "an empty field, as a chipset without a duty field has";
}

}  // namespace
