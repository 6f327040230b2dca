// The support driver's protocol: each request against the stand-in driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hw/hw_state.h"
#include "hw/support_driver.h"
#include "hw/support_protocol.h"
#include "platform/devices.h"
#include "platform/sim/faults.h"
#include "support/component_fixture.h"
#include "support/driver_requests.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class SupportProtocol : public kelvo_test::ComponentTest {
protected:
    SupportProtocol() {
        g_Settings.OutputFlags |= DebugTrace;
        EXPECT_EQ(SetupSupportDriver(), 1);
    }
    ~SupportProtocol() override { ReleaseSupportDriver(); }
};

TEST_F(SupportProtocol, TheVersionIsReadAndTraced) {
    std::uint32_t version = 0;
    ASSERT_EQ(QueryDriverVersion(&version), 1);
    EXPECT_EQ(version >> 16, 2u);
    EXPECT_EQ(version & 0xFFFF, 5u);
    EXPECT_THAT(traced(), Contains("kelvo.exe: QueryDriverVersion\r\n"));
}

TEST_F(SupportProtocol, EveryWrapperTracesItsFailure) {
    struct Case {
        std::uint32_t code;
        std::function<int()> call;
        const char* failure;
    } cases[] = {
        {IOCTL_TU_GETVERSION,
         [] {
             std::uint32_t v;
             return QueryDriverVersion(&v);
         },
         "QueryDriverVersion: DevIoCtl failed."},
        {IOCTL_TU_READMSR,
         [] {
             MsrRecord r{0xEE, 0, 0};
             return ReadMSR(&r);
         },
         "ReadMSR: DevIoCtl failed."},
        {IOCTL_TU_WRITEPORT, [] { return WriteToLptPort(0x378, 0x41); },
         "WriteToLptPort: DeviceIoControl failed."},
        {IOCTL_TU_GETTHROTTLING, [] { return SendGetThrottle(1); },
         "GetThrottle: DeviceIoControl failed."},
        {IOCTL_TU_READDTS,
         [] {
             std::uint32_t w;
             return SendReadDts(0, &w);
         },
         "Digital readout: DeviceIoControl failed."},
        {IOCTL_TU_GETDTSINFO,
         [] {
             std::uint32_t w;
             return SendGetDtsInfo(0, &w);
         },
         "Digital Info Display: DeviceIoControl failed."},
    };
    for (const auto& c : cases) {
        traced();
        ASSERT_TRUE(platform::sim::inject_ioctl_fault(c.code, 1));
        EXPECT_EQ(c.call(), 0) << c.failure;
        EXPECT_THAT(traced(), Contains(std::string("kelvo.exe: ") + c.failure + "\r\n"));
        EXPECT_EQ(c.call(), 1) << "the fault was used up";
    }
}

TEST_F(SupportProtocol, GetThrottleTracesItsProcessor) {
    ASSERT_EQ(SendGetThrottle(1), 1);
    EXPECT_THAT(traced(), ElementsAre("kelvo.exe: GetThrottle()\r\n",
                                      "kelvo.exe: IOCTL_TU_GETTHROTTLING for processor 1\r\n"));
    EXPECT_EQ(g_ClockModulation.ProcessorNumber, 1u);
    // The record asked with names processor 1 in its last word.
    auto asked = kelvo_test::RequestsOf(IOCTL_TU_GETTHROTTLING);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].in.ends_with(kelvo_test::LeWords({1}))) << asked[0].in;
}

TEST_F(SupportProtocol, TheSensorReadsDegreesBelowTjMax) {
    std::uint32_t word = 0;
    ASSERT_EQ(SendReadDts(1, &word), 1);
    EXPECT_EQ((word >> 16) & 0x7F, 55u);  // 100 - 45 at power-on
    EXPECT_EQ(word & 0x10, 0u);
    EXPECT_EQ(SendReadDts(2, &word), 0);  // no third processor
}

TEST_F(SupportProtocol, TheTjMaxBitIsBit30OfDataB) {
    MsrRecord r{0xEE, 0, 0};
    ASSERT_EQ(ReadMSR(&r), 1);
    EXPECT_EQ(r.DataB & 0x40000000, 0u);
    ReleaseSupportDriver();
    auto profile = platform::sim::load_profile("tjmax85");
    ASSERT_TRUE(profile.profile);
    ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    ASSERT_EQ(SetupSupportDriver(), 1);
    r = {0xEE, 0, 0};
    ASSERT_EQ(ReadMSR(&r), 1);
    EXPECT_EQ(r.DataB & 0x40000000, 0x40000000u);
    std::uint32_t word = 0;
    ASSERT_EQ(SendReadDts(0, &word), 1);
    EXPECT_EQ((word >> 16) & 0x7F, 40u);  // 85 - 45
}

TEST_F(SupportProtocol, TheChipsetAnswersOnlyForItsOwnId) {
    std::uint8_t present = 7;
    ASSERT_EQ(SendGetChipsetInfo(0x27B91A2B, &present), 1);
    EXPECT_EQ(present, 1);
    ASSERT_EQ(SendGetChipsetInfo(0x12345678, &present), 1);
    EXPECT_EQ(present, 0);
    ASSERT_EQ(SendGetPblkAddress(0x8000F840), 1);
    EXPECT_EQ(g_ClockModulation.Chipset.BlockAddress, 0x1010u);
    EXPECT_EQ(g_ClockModulation.Chipset.DutyOffset, 1u);
    EXPECT_EQ(g_ClockModulation.Chipset.DutyWidth, 3u);
}

TEST_F(SupportProtocol, ModulationSetOnOneMechanismReadsBack) {
    std::lock_guard lock(g_ClockModulationLock);
    g_ClockModulation.ProcessorControlEnabled = 1;
    ASSERT_EQ(SendGetDefaultThrottle(0), 1);
    EXPECT_EQ(g_ClockModulation.Processor.DutyOffset, 1u);
    EXPECT_EQ(g_ClockModulation.Processor.DutyWidth, 3u);
    g_ClockModulation.Processor.Mask = DutyMask(1, 3);
    g_ClockModulation.Processor.Value = 0x10 | 4 << 1;  // enabled, half duty
    ASSERT_EQ(SendSetThrottle(), 1);
    ASSERT_EQ(SendGetThrottle(0), 1);
    EXPECT_EQ(g_ClockModulation.Processor.Value, 0x18u);
    ASSERT_EQ(SendGetThrottle(1), 1);
    EXPECT_EQ(g_ClockModulation.Processor.Value, 0u);  // the other processor runs free

    g_ClockModulation.ProcessorControlEnabled = 0;    // the chipset mechanism
    g_ClockModulation.Chipset.BlockAddress = 0x1010;  // the default notebook's processor block
    g_ClockModulation.Chipset.Value = 0x1A;
    ASSERT_EQ(SendSetThrottle(), 1);
    ASSERT_EQ(SendGetThrottle(1), 1);
    EXPECT_EQ(g_ClockModulation.Chipset.Value, 0x1Au);
}

TEST_F(SupportProtocol, APortWriteIsOneByte) {
    EXPECT_EQ(WriteToLptPort(0x378, 0x1FF), 1);
    auto writes = kelvo_test::RequestsOf(IOCTL_TU_WRITEPORT);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].in, kelvo_test::LeWords({1, 0x378, 0x1FF})) << "a byte wide, to 0x378";
    EXPECT_EQ(writes[0].outcome, "ok");
}

TEST_F(SupportProtocol, ARequestOfTheWrongSizeIsRefused) {
    std::uint32_t error = 0;
    auto device = platform::devices::open_device("\\\\.\\kelvo", error);
    ASSERT_TRUE(device);
    std::uint8_t small[3] = {}, big[70] = {}, four[4] = {}, twelve[12] = {1};
    std::uint32_t returned = 0;
    struct Case {
        std::uint32_t code;
        std::span<const std::uint8_t> in;
        std::span<std::uint8_t> out;
    } cases[] = {
        {IOCTL_TU_GETVERSION, {}, small},   {IOCTL_TU_GETVERSION, four, four},
        {IOCTL_TU_READDTS, small, four},    {IOCTL_TU_GETDEFAULTTHROTTLING, big, big},
        {IOCTL_TU_SETTHROTTLING, big, {}},  {IOCTL_TU_READMSR, four, twelve},
        {IOCTL_TU_WRITEPORT, twelve, four}, {0x222040, {}, four},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(device->io_control(c.code, c.in, c.out, returned)) << std::hex << c.code;
    twelve[0] = 2;  // a port write of two bytes
    EXPECT_FALSE(device->io_control(IOCTL_TU_WRITEPORT, twelve, {}, returned));
}

}  // namespace
