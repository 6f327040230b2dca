// The OSPM settings: reading them from the OS, the two captured configurations, applying them
// to the power source's policies, and their effect on the processors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ospm/ospm_settings.h"
#include "ospm/ospm_state.h"
#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/power_records.h"
#include "platform/sim/controls.h"
#include "platform/sim/faults.h"
#include "res/resource_ids.h"
#include "runs/monitor.h"
#include "runs/runs_state.h"
#include "runs/workload_control.h"
#include "runs/workload_levels.h"
#include "shared/app_state.h"
#include "support/component_fixture.h"
#include "support/until.h"
#include "support/workload_start_up.h"

namespace {

namespace sim = platform::sim;
namespace power = platform::power;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Ospm : public kelvo_test::ComponentTest {
protected:
    Ospm() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_Settings.OutputFlags |= DebugTrace;
        g_OsCode = 16;
    }
    ~Ospm() override { unsetenv("KELVO_MACHINE"); }
    static std::vector<std::uint8_t> Read(std::uint32_t level, std::size_t size) {
        std::vector<std::uint8_t> out(size);
        EXPECT_EQ(power::call_power_information(level, {}, out), power::STATUS_SUCCESS);
        return out;
    }
    static std::uint8_t Fan(std::uint32_t level) {
        return Read(level, power::SystemPowerPolicySize)[power::SppFanThrottleTolerance];
    }
    static std::uint8_t Forced(std::uint32_t level) {
        return Read(level, power::SystemPowerPolicySize)[power::SppForcedThrottle];
    }
    static std::uint8_t Dynamic(std::uint32_t level) {
        return Read(level, power::ProcessorPowerPolicySize)[power::PppDynamicThrottle];
    }
};

TEST_F(Ospm, TheCapturedConfigurationsAreTheOnesFoundAndNoThrottling) {
    CaptureOspmConfigurations();
    const OspmSettings& d = DefaultOspmSettings;
    EXPECT_EQ(d.FanThrottleTolerance, Fan(power::SystemPowerPolicyAc));
    EXPECT_EQ(d.ForcedThrottle, Forced(power::SystemPowerPolicyAc));
    EXPECT_EQ(d.DynamicThrottle, Dynamic(power::ProcessorPowerPolicyAc));
    EXPECT_EQ(d.AcOnLine, 1u);
    EXPECT_EQ(d.ThermalControl, 1u);
    EXPECT_GT(d.MaxMhz, 0u);
    const OspmSettings& m = MaxOspmSettings;
    EXPECT_EQ(m.FanThrottleTolerance, 100);
    EXPECT_EQ(m.ForcedThrottle, 100);
    EXPECT_EQ(m.DynamicThrottle, 0);
    EXPECT_EQ(m.MaxMhz, d.MaxMhz) << "the rest as found";
    g_OsCode = 8;
    CaptureOspmConfigurations();
    EXPECT_EQ(DefaultOspmSettings.DynamicThrottle, DynamicThrottleNotAvailable);
}

TEST_F(Ospm, ApplyingWritesThePowerSourcesPoliciesAndReadsBack) {
    CaptureOspmConfigurations();
    OspmSettings r = DefaultOspmSettings;
    r.FanThrottleTolerance = 70;
    r.ForcedThrottle = 60;
    r.DynamicThrottle = 1;
    ASSERT_EQ(ApplyOspmSettings(&r), 1);
    EXPECT_EQ(Fan(power::SystemPowerPolicyAc), 70);
    EXPECT_EQ(Forced(power::SystemPowerPolicyAc), 60);
    EXPECT_EQ(Dynamic(power::ProcessorPowerPolicyAc), 1);
    EXPECT_EQ(r.ForcedThrottle, 60) << "read back";
    EXPECT_LT(r.MhzLimit, DefaultOspmSettings.MhzLimit) << "the OS limits the processors now";

    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));  // on battery: the battery's policies
    std::uint8_t ac_fan = Fan(power::SystemPowerPolicyAc);
    r.FanThrottleTolerance = 55;
    ASSERT_EQ(ApplyOspmSettings(&r), 1);
    EXPECT_EQ(Fan(power::SystemPowerPolicyDc), 55);
    EXPECT_EQ(Fan(power::SystemPowerPolicyAc), ac_fan);

    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::On));
    ASSERT_EQ(ApplyDefaultOspmSettings(), 1);
    EXPECT_EQ(Fan(power::SystemPowerPolicyAc), DefaultOspmSettings.FanThrottleTolerance);
    EXPECT_EQ(Dynamic(power::ProcessorPowerPolicyAc), DefaultOspmSettings.DynamicThrottle);
}

TEST_F(Ospm, OnWindowsTwoThousandTheProcessorPolicyIsLeftAlone) {
    g_OsCode = 8;
    CaptureOspmConfigurations();
    std::uint8_t before = Dynamic(power::ProcessorPowerPolicyAc);
    OspmSettings r = DefaultOspmSettings;
    r.DynamicThrottle = 1;
    ASSERT_EQ(ApplyOspmSettings(&r), 1);
    EXPECT_EQ(Dynamic(power::ProcessorPowerPolicyAc), before);
    EXPECT_EQ(r.DynamicThrottle, DynamicThrottleNotAvailable);
}

TEST_F(Ospm, AFailedStepIsTracedAndNothingIsReadBack) {
    CaptureOspmConfigurations();
    struct Case {
        std::int32_t after;  // policy calls that pass first
        const char* trace;
    } cases[] = {{0, "SystemPowerPolicyAc query failed (0xc0000001)"},
                 {1, "SystemPowerPolicyAc set failed (0xc0000001)"},
                 {2, "ProcessorPowerPolicyAc query failed (0xc0000001)"},
                 {3, "ProcessorPowerPolicyAc set failed (0xc0000001)"}};
    for (const auto& c : cases) {
        OspmSettings r = DefaultOspmSettings;
        r.ForcedThrottle = 33;
        ASSERT_TRUE(sim::inject_power_fault(1, c.after));
        traced();
        EXPECT_EQ(ApplyOspmSettings(&r), 0) << c.trace;
        EXPECT_THAT(trace_texts(), Contains(c.trace));
        EXPECT_EQ(r.ForcedThrottle, 33) << "not read back";
        sim::clear_faults();
    }
}

TEST_F(Ospm, ALargerMachineCannotAnswerTheTwoProcessorQuery) {
    machine_.boot_text("[processor]\ncount = 4\n");
    OspmSettings r{};
    r.MaxMhz = 1234;
    ReadOspmSettings(&r);
    EXPECT_THAT(pane(), Contains("CallNtPowerInformation Failed (0xc0000023)"));
    EXPECT_EQ(r.MaxMhz, 1234u) << "the frequency fields keep their values";
    EXPECT_EQ(r.FanThrottleTolerance, Fan(power::SystemPowerPolicyAc))
        << "the other queries still run";
}

TEST_F(Ospm, TheReportHasEveryField) {
    CaptureOspmConfigurations();
    ReportOspmSettings(MaxOspmSettings);
    auto lines = pane();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "=== OSPM Settings:");
    EXPECT_EQ(lines[4], "FanThrottleTolerance: 100");
    EXPECT_EQ(lines[5], "ForcedThrottle: 100");
    EXPECT_EQ(lines[9], "DynamicThrottle: None");
    EXPECT_THAT(lines[8], ::testing::StartsWith("CoolingMode: "));
    EXPECT_THAT(lines[12], ::testing::StartsWith("MaxIdle: C"));
}

// A forced throttle applied while a workload runs lowers what the monitor measures; the
// default configuration brings the frequency back.
TEST_F(Ospm, AForcedThrottleLowersTheMeasuredFrequencyUntilTheDefaultIsBack) {
    machine_.boot_text(
        "[processor]\ncount = 2\nbrand = \"Orvan(R) Obrin(TM) Duo CPU K2000 @ 2.00GHz\"\n");
    g_Settings.PollPeriod = 50;
    kelvo_test::StartUpToWorkloads();
    g_OsCode = 16;
    CaptureOspmConfigurations();
    int full = -1;
    for (std::uint32_t r = 0; r < g_LevelCount; ++r)
        if (WorkloadLevelTable[r].PowerLevel == 100) full = static_cast<int>(r);
    ASSERT_GE(full, 0);
    FillWorkloadCombos();
    dialog_.set_selection(IDC_CPU0_LEVEL, full);
    WorkloadStartStop(0);
    auto field_is = [&](const char* mhz) {
        return kelvo_test::Until([&] { return dialog_.text(IDC_CPU0_FREQ) == mhz; });
    };
    ASSERT_TRUE(field_is("2000")) << dialog_.text(IDC_CPU0_FREQ);
    OspmSettings r = DefaultOspmSettings;
    r.ForcedThrottle = 50;
    ASSERT_EQ(ApplyOspmSettings(&r), 1);
    EXPECT_TRUE(field_is("1000")) << dialog_.text(IDC_CPU0_FREQ);
    ASSERT_EQ(ApplyDefaultOspmSettings(), 1);
    EXPECT_TRUE(field_is("2000")) << dialog_.text(IDC_CPU0_FREQ);
    WorkloadStartStop(0);
    if (g_Running) StartStopMonitor();
    ReleaseProcessorApi();
    ReleaseSupportDriver();
}

}  // namespace
