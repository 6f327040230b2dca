// The support driver's protocol: its control codes and its records' layouts.
#include "hw/support_protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

using ::testing::ElementsAre;

TEST(SupportCodes, AreTheProtocolsNumbers) {
    const std::pair<std::uint32_t, std::uint32_t> codes[] = {
        {IOCTL_TU_GETVERSION, 0x222004},
        {IOCTL_TU_GETDTSINFO, 0x222010},
        {IOCTL_TU_GETCHIPSETINFO, 0x222018},
        {IOCTL_TU_GETPBLKADDRESS, 0x22201C},
        {IOCTL_TU_GETDEFAULTTHROTTLING, 0x222020},
        {IOCTL_TU_GETTHROTTLING, 0x222024},
        {IOCTL_TU_SETTHROTTLING, 0x222028},
        {IOCTL_TU_WRITEPORT, 0x222030},
        {IOCTL_TU_READMSR, 0x222034},
        {IOCTL_TU_READDTS, 0x222038},
    };
    for (auto [code, value] : codes) EXPECT_EQ(code, value);
}

TEST(SupportWords, EachFieldIsItsBitsOfTheWord) {
    struct Case {
        WordField field;
        std::uint32_t word, value;
    };
    const Case cases[] = {
        {StatusReadout, 0x00550010, 0x55},    {StatusReadout, 0xFFFFFFFF, 0x7F},
        {StatusOutOfRange, 0x00000010, 1},    {StatusOutOfRange, 0xFFFFFFEF, 0},
        {InterruptHighEnable, 0x00000001, 1}, {InterruptOverheatEnable, 0x00000010, 1},
        {Threshold1Value, 0x00001F00, 0x1F},  {Threshold1Enabled, 0x00008000, 1},
        {Threshold2Value, 0x007F0000, 0x7F},  {Threshold2Enabled, 0x00800000, 1},
        {ThrottleEnable, 0x00000010, 1},      {ThrottleEnable, 0x0000000E, 0},
        {VersionMajor, 0x00020005, 2},        {VersionMinor, 0x00020005, 5},
        {PlatformIdTjMax85, 0x40000000, 1},   {PlatformIdTjMax85, 0xBFFFFFFF, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.field.Of(c.word), c.value) << std::hex << c.word;
        EXPECT_EQ(c.field.SetIn(c.word), c.value != 0) << std::hex << c.word;
    }
    EXPECT_EQ(ThrottleEnable.Mask(), 0x10u);
    EXPECT_EQ(WordField({0, 32}).Mask(), 0xFFFFFFFFu);
    EXPECT_EQ(MsrPlatformId, 0xEEu);
}

TEST(SupportRecords, TravelLittleEndianAtTheirOffsets) {
    ClockModulationRecord r{0x27B91A2B,
                            0x8000F840,
                            3,
                            {1, 0x19A, 0x12, 1, 3, 0},
                            {0x1010, 0x1010, 0x1A, 1, 3, 0xFFFFFFE1},
                            1,
                            0x01020304};
    auto b = Encode(r);
    auto word = [&](std::size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {0, 0x27B91A2B}, {4, 0x8000F840},  {8, 3},       {12, 1},         {16, 0x19A}, {20, 0x12},
        {24, 1},         {28, 3},          {36, 0x1010}, {40, 0x1010},    {44, 0x1A},  {48, 1},
        {52, 3},         {56, 0xFFFFFFE1}, {60, 1},      {64, 0x01020304}};
    for (auto [offset, value] : fields) EXPECT_EQ(word(offset), value) << offset;
    EXPECT_EQ(b[64], 0x04);  // lowest byte first
    auto back = DecodeClockModulation(b);
    EXPECT_EQ(Encode(back), b);

    auto m = Encode(MsrRecord{0xEE, 0x11223344, 0x40000000});
    EXPECT_THAT(m, ElementsAre(0xEE, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0x40));
    auto p = Encode(PortWriteRecord{1, 0x378, 0x1FF});
    EXPECT_THAT(p, ElementsAre(1, 0, 0, 0, 0x78, 0x03, 0, 0, 0xFF, 0x01, 0, 0));
}

TEST(SupportRecords, TheDutyMaskClearsTheFieldAndTheEnableBit) {
    EXPECT_EQ(DutyMask(1, 3), 0xFFFFFFE1u);
    EXPECT_EQ(DutyMask(1, 2), 0xFFFFFFE9u);
    EXPECT_EQ(DutyMask(0, 0), 0xFFFFFFEFu);
}

}  // namespace
