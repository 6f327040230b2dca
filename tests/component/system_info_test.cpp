// The start-up description of the system: tool, processor, OS with its classification, driver
// and power source, on machines of every OS class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hw/processor_check.h"
#include "ospm/ospm_state.h"
#include "ospm/system_info.h"
#include "platform/sim/controls.h"
#include "support/component_fixture.h"

namespace {

namespace sim = platform::sim;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class SystemInfo : public kelvo_test::ComponentTest {
protected:
    SystemInfo() { setenv("KELVO_MACHINE", machine_.dir().c_str(), 1); }
    ~SystemInfo() override { unsetenv("KELVO_MACHINE"); }
};

TEST_F(SystemInfo, TheToolTheProcessorAndTheDriverHaveTheirLines) {
    ReportToolVersion();
    struct Case {
        std::uint32_t savrin, model;
        const char* line;
    } cases[] = {
        {0, 14, "Processor: Orvan\xAE Savrin\xAE III Processor (Debug only)"},
        {1, 9, "Processor: Savrin\xAE M Processor (69Xh)"},
        {1, 13, "Processor: Savrin\xAE M Processor (6DXh)"},
        {1, 14, "Processor: Savrin\xAE M Processor (6EXh)"},
        {1, 15, "Processor: Savrin\xAE M Processor (6FXh)"},
        {1, 11, "Processor: Savrin\xAE M Processor (Unknown)"},
    };
    std::vector<std::string> expected{"Orvan\xAE Kelvo: v 2.05.2006.0420"};
    for (const auto& c : cases) {
        g_ProcessorInfo.IsSavrinM = c.savrin;
        g_ProcessorInfo.CPUModel = c.model;
        ReportProcessorName();
        expected.push_back(c.line);
    }
    ReportDriverVersion(0x00010002);
    expected.push_back("Driver Version: v1.2");
    EXPECT_THAT(pane(), ElementsAreArray(expected));
}

struct OsCase {
    const char* profile;
    std::vector<std::string> lines;
    std::uint32_t code;
};

void PrintTo(const OsCase& c, std::ostream* os) {
    *os << c.profile;
}

class OsVersions : public SystemInfo, public ::testing::WithParamInterface<OsCase> {};

TEST_P(OsVersions, ClassifyAndDescribeTheSystem) {
    const auto& c = GetParam();
    machine_.boot(c.profile);
    EXPECT_EQ(ReportOsVersion(), c.code);
    EXPECT_THAT(pane(), ElementsAreArray(c.lines));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, OsVersions,
    ::testing::Values(
        OsCase{"default",
               {"Microsoft Windows XP Professional Service Pack 2 ",
                "OS version: 5.1.2600 (Build 2600)"},
               16},
        OsCase{"xp-home",
               {"Microsoft Windows XP Home Edition Service Pack 2 ",
                "OS version: 5.1.2600 (Build 2600)"},
               16},
        OsCase{"win2000-pro",
               {"Microsoft Windows 2000 Professional Service Pack 4 ",
                "OS version: 5.0.2195 (Build 2195)"},
               8},
        OsCase{"win2000-server-sp4",
               {"Microsoft Windows 2000 Enterprise Server ", "OS version: 5.0.2195 (Build 2195)"},
               8},
        OsCase{"server-2003", {"Server ", "OS version: 5.2.3790 (Build 3790)"}, 0},
        OsCase{"nt6-workstation", {"Professional ", "OS version: 6.0.6000 (Build 6000)"}, 32},
        OsCase{
            "nt4", {"Microsoft Windows NT Professional ", "OS version: 4.0.1381 (Build 1381)"}, 4},
        OsCase{"no-extended-2000",
               {"Microsoft Windows 2000 Server ", "OS version: 5.0.2195 (Build 2195)"},
               8},
        OsCase{"win98", {}, 2}),
    [](const auto& info) {
        std::string name = info.param.profile;
        std::erase(name, '-');
        return name;
    });

TEST_F(SystemInfo, ThePowerSourceIsReportedWhenItChanges) {
    ReportPowerSource();
    ReportPowerSource();
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));
    ReportPowerSource();
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Fail));
    ReportPowerSource();
    EXPECT_THAT(pane(),
                ElementsAre("Power Source: AC", "Power Source: Battery", "Power Source: Unknown"));
}

TEST_F(SystemInfo, AnUnreadablePowerSourceAtTheFirstReportWritesNothing) {
    ResetSystemInfoState();
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Fail));
    ReportPowerSource();
    EXPECT_THAT(pane(), IsEmpty());
}

}  // namespace
