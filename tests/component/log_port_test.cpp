// The parallel port for the data logger: finding and opening a port, its I/O address from the
// Ports-class devices, and the bytes that reach the machine's data logger.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hw/support_driver.h"
#include "platform/sim/lpt_capture.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "runs/cpu_panels.h"
#include "sensing/log_port.h"
#include "support/component_fixture.h"

namespace {

namespace sim = platform::sim;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class LogPort : public kelvo_test::ComponentTest {
protected:
    LogPort() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_Settings.OutputFlags |= DebugTrace | ParallelPortOutput;
    }
    ~LogPort() override {
        CloseLogPort();
        ReleaseSupportDriver();
        unsetenv("KELVO_MACHINE");
    }
    void Boot(const std::string& profile) { machine_.boot(profile); }
    static std::vector<std::pair<std::uint32_t, int>> Captured() {
        std::vector<std::pair<std::uint32_t, int>> out;
        for (const auto& r : sim::lpt_capture()) out.emplace_back(r.port, r.value);
        return out;
    }
};

TEST_F(LogPort, TheDefaultNotebooksLpt1IsFoundAtItsAddressAndReceivesTheTemperature) {
    ASSERT_EQ(SetupSupportDriver(), 1);
    ASSERT_EQ(OpenLogPort(), 1);
    EXPECT_TRUE(LogPortOpen());
    EXPECT_EQ(LogPortAddress(), 0x378u);
    auto traces = trace_texts();
    EXPECT_THAT(traces, Contains("OpenLogPort: Success opening handle to LPT1"));
    EXPECT_THAT(traces, Contains("Found: Communications Port (COM1)"));
    EXPECT_THAT(traces, Contains("Found: ECP Printer Port (LPT1)"));
    EXPECT_THAT(traces, Contains("OpenLogPort: CurrentPort set to 0x378"));
    EXPECT_EQ(OpenLogPort(), 1);
    EXPECT_THAT(trace_texts(), Contains("OpenLogPort: Handle is valid"));

    ShowZoneTemperature(45);
    ShowZoneTemperature(0);         // not a reading: nothing goes out
    WriteTemperatureToPort(0x1FF);  // one byte: the low one
    EXPECT_THAT(Captured(), ElementsAre(std::pair<std::uint32_t, int>{0x378, 45},
                                        std::pair<std::uint32_t, int>{0x378, 0xFF}));
    g_Settings.OutputFlags &= ~ParallelPortOutput;
    WriteTemperatureToPort(50);
    CloseLogPort();
    g_Settings.OutputFlags |= ParallelPortOutput;
    WriteTemperatureToPort(51);
    EXPECT_EQ(Captured().size(), 2u) << "off, or closed: nothing written";
}

TEST_F(LogPort, APortWhoseDeviceHasNoParallelRangeWritesNothing) {
    Boot("lpt-at-3f8");
    ASSERT_EQ(SetupSupportDriver(), 1);
    ASSERT_EQ(OpenLogPort(), 1);
    EXPECT_EQ(LogPortAddress(), 0u);
    EXPECT_THAT(trace_texts(), Contains("OpenLogPort: CurrentPort set to 0x0"));
    WriteTemperatureToPort(45);
    EXPECT_THAT(Captured(), IsEmpty());
}

TEST_F(LogPort, NoPortThatOpensShowsItsBox) {
    for (const char* profile : {"lpt-unopenable", "no-parallel-port"}) {
        Boot(profile);
        boxes_.expect(
            "Unable to open a parallel port (LPT1, LPT2 or LPT3)\r\n\r\nPlease enable and try again.",
            platform::ui::Answer::Ok);
        EXPECT_EQ(OpenLogPort(), 0) << profile;
        EXPECT_FALSE(LogPortOpen()) << profile;
        EXPECT_EQ(boxes_.shown().back().caption, "Orvan\xAE Kelvo");
    }
}

}  // namespace
