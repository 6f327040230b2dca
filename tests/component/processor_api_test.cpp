// The binding to the processor API library, on a machine where the real library runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hw/processor_api.h"
#include "platform/services.h"
#include "support/component_fixture.h"
#include "support/run_program.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ProcessorApi : public kelvo_test::ComponentTest {
protected:
    ProcessorApi() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_Settings.OutputFlags |= DebugTrace;
    }
    ~ProcessorApi() override {
        ReleaseProcessorApi();
        unsetenv("KELVO_MACHINE");
    }
    // This program's own trace lines, without the library's.
    std::vector<std::string> Own() {
        std::vector<std::string> out;
        for (auto& l : traced())
            if (l.rfind("kelvo.exe: ", 0) == 0) out.push_back(l);
        return out;
    }
    std::vector<std::string> Lines(const char* containing) {
        std::vector<std::string> out;
        for (auto& l : traced())
            if (l.find(containing) != std::string::npos) out.push_back(l);
        return out;
    }
    void Boot(const std::string& toml) {
        auto profile = platform::sim::parse_profile(toml, "test");
        ASSERT_TRUE(profile.profile);
        ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    }
};

TEST_F(ProcessorApi, TheLibraryIsBoundAndAnswers) {
    ASSERT_EQ(InitPollexPointers(), 1);
    EXPECT_THAT(Own(), ElementsAre("kelvo.exe: InitPollexPointers\r\n",
                                   "kelvo.exe: Calling LoadLibrary(Zelka.dll)\r\n"));
    std::uint32_t count = 0;
    EXPECT_EQ(CallGetProcessorCount(&count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(GetProcessorFreq(1), 1000u);  // idle: the lowest operating point
    int active = 7;
    EXPECT_EQ(GetAutoThrottle(&active, 0), 1);
    EXPECT_EQ(active, 0);
    EXPECT_THAT(Lines("Throttle API"),
                ElementsAre("kelvo.exe: Acquired the Throttle API token.\r\n"));
    EXPECT_EQ(GetAutoThrottle(&active, 1), 1);
    EXPECT_THAT(Lines("Throttle API"), IsEmpty()) << "the token is taken once";
    ReleaseProcessorApi();
    EXPECT_THAT(traced(), Contains("kelvo.exe: Releasing Throttle API Token\r\n"));
    EXPECT_FALSE(platform::services::service_exists("Zelka"))
        << "the last unload removes the driver";
}

TEST_F(ProcessorApi, AnIndexBeyondTheCountReadsZero) {
    ASSERT_EQ(InitPollexPointers(), 1);
    traced();
    EXPECT_EQ(GetProcessorFreq(2), 0u);
    EXPECT_THAT(traced(),
                Contains("kelvo.exe: Error 0xa0000201 reading frequency, returning zero\r\n"));
    int active = 1;
    EXPECT_EQ(GetAutoThrottle(&active, 5), 0);
    EXPECT_EQ(active, 0);
    EXPECT_THAT(traced(),
                Contains("kelvo.exe: Error 0xa0000201 reading TM support, returning zero\r\n"));
}

TEST_F(ProcessorApi, ATokenHeldElsewhereIsAskedForOnEveryPollAndTheFrequencyStillRead) {
    ASSERT_EQ(InitPollexPointers(), 1);  // keeps the library's section, and so the token, alive
    auto held = kelvo_test::run_command(kelvo_test::shell_quote(ZELKA_CLIENT_PATH) +
                                        " load acquire 5 unload");
    ASSERT_NE(held.out.find("acquire 0x00000000"), std::string::npos) << held.out;
    traced();
    int active = 0;
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(GetAutoThrottle(&active, 0), 0);
        EXPECT_EQ(GetProcessorFreq(0), 1000u);  // idle: the lowest operating point
    }
    EXPECT_EQ(Lines("Unable to gain the Throttle API token.").size(), 3u);
    ReleaseProcessorApi();
    EXPECT_THAT(Lines("Releasing"), IsEmpty()) << "no token to give back";
}

TEST_F(ProcessorApi, AThermalMonitorNotEnabledIsReportedOncePerRun) {
    Boot("[processor]\nthermal_monitor = false\n");
    ASSERT_EQ(InitPollexPointers(), 1);
    int active = 0;
    for (int poll = 0; poll < 4; ++poll) EXPECT_EQ(GetAutoThrottle(&active, poll % 2), 0);
    EXPECT_THAT(pane(), ElementsAre("Thermal Monitor is not enabled."));
}

TEST_F(ProcessorApi, ATeardownWithoutPollsStillUnloads) {
    ASSERT_EQ(InitPollexPointers(), 1);
    traced();
    ReleaseProcessorApi();
    EXPECT_THAT(Own(), ElementsAre("kelvo.exe: Calling FreeLibrary(Pollex.dll)\r\n"));
    EXPECT_EQ(g_ProcessorApi.Library, nullptr);
    ReleaseProcessorApi();  // nothing left to do
    EXPECT_THAT(Own(), IsEmpty());
}

TEST_F(ProcessorApi, WithoutTheLibraryNothingIsBound) {
    EXPECT_EQ(GetProcessorFreq(0), 0u);
    EXPECT_THAT(traced(),
                Contains("kelvo.exe: Error 0xa0000000 reading frequency, returning zero\r\n"));
    std::uint32_t count = 0;
    EXPECT_EQ(CallGetProcessorCount(&count), 0xA0000000u);
}

TEST_F(ProcessorApi, ALoadThatFailsReportsItAndGetAutoThrottleGivesUp) {
    Boot("[processor]\nvendor = \"VeritasChips\"\n");
    EXPECT_EQ(InitPollexPointers(), 0);
    int active = 0;
    EXPECT_EQ(GetAutoThrottle(&active, 0), 0);
    EXPECT_THAT(traced(), Contains("kelvo.exe: Error accessing library, returning FALSE.\r\n"));
}

}  // namespace
