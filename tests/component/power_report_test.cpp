// The report of every power-management setting (Show All OSPM Settings) on the machine's OS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ospm/ospm_state.h"
#include "ospm/power_report.h"
#include "platform/power_records.h"
#include "platform/sim/faults.h"
#include "shared/app_state.h"
#include "support/component_fixture.h"

namespace {

namespace sim = platform::sim;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class PowerReport : public kelvo_test::ComponentTest {
protected:
    PowerReport() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_ProcessorCount = 2;
        g_OsCode = 16;
    }
    ~PowerReport() override { unsetenv("KELVO_MACHINE"); }
    int Count(const std::string& text) {
        int n = 0;
        for (const auto& line : pane()) n += line == text;
        return n;
    }
};

TEST_F(PowerReport, EverySectionOfTheDefaultNotebook) {
    ShowAllOspmSettings();
    auto lines = pane();
    const char* sections[] = {"=== System Power Capabilities:", "=== Current System Power Policy:",
                              "=== System Battery State:",      "=== Processor Power Info:",
                              "=== System Power Info:",         "=== Administrator Power Policy:",
                              "=== Processor Power Policy:"};
    std::size_t last = 0;
    for (const char* s : sections) {
        auto at = std::find(lines.begin(), lines.end(), s);
        ASSERT_NE(at, lines.end()) << s;
        EXPECT_GE(static_cast<std::size_t>(at - lines.begin()), last) << s << " in order";
        last = static_cast<std::size_t>(at - lines.begin());
    }
    EXPECT_EQ(Count("=== Processor Power Info:"), 2);
    EXPECT_EQ(Count("Processor Number: 0"), 1);
    EXPECT_EQ(Count("Processor Number: 1"), 1);
    EXPECT_THAT(lines, Contains("Supported S-States: [S1] [S3] [S4] [S5] "));
    EXPECT_THAT(lines, Contains("AC/Battery: AC"));
    EXPECT_THAT(lines, Contains("DischargePolicy[CRITICAL]"));
    EXPECT_THAT(lines, Contains("DischargePolicy[3]"));
    EXPECT_THAT(lines, Contains("FanThrottleTolerance: 100"));
    EXPECT_THAT(lines, Contains(HasSubstr("PowerButton: [")));
    EXPECT_THAT(lines, Contains("Policy[0]"));
    auto admin = std::find(lines.begin(), lines.end(), "=== Administrator Power Policy:");
    ASSERT_LT(admin + 6, lines.end());
    EXPECT_THAT(admin[6], ::testing::StartsWith("MaxSpindownTimeout: "))
        << "labelled like the line before it";
}

TEST_F(PowerReport, WindowsTwoThousandHasNoProcessorPolicySectionAndAFailureCostsOnlyItsSection) {
    g_OsCode = 8;
    ASSERT_TRUE(sim::inject_power_fault(1, 0));  // the first query: the capabilities
    ShowAllOspmSettings();
    auto lines = pane();
    EXPECT_THAT(lines.front(), HasSubstr("CallNtPowerInformation Failed (0x"));
    EXPECT_THAT(lines, Not(Contains("=== System Power Capabilities:")));
    EXPECT_THAT(lines, Contains("=== Current System Power Policy:"));
    EXPECT_THAT(lines, Not(Contains("=== Processor Power Policy:")));
    EXPECT_THAT(lines.back(), HasSubstr("MaxSpindownTimeout: "));
}

TEST_F(PowerReport, WithoutSleepStatesTheLabelStandsAlone) {
    machine_.boot_text("[power]\nsleep_states = []\n");
    ShowAllOspmSettings();
    EXPECT_THAT(pane(), Contains("Supported S-States: "));
}

}  // namespace
