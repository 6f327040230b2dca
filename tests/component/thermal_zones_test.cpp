// The ACPI thermal zones: reading them through the machine's WMI block, the policy refresh
// around each read, the info lines and the Thermal Zone Info window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "shared/run_guard.h"

#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/sim/controls.h"
#include "platform/sim/faults.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "sensing/thermal_zone_dlg.h"
#include "sensing/thermal_zones.h"
#include "support/component_fixture.h"

namespace {

namespace sim = platform::sim;
namespace power = platform::power;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::uint32_t Kelvin(double celsius) {
    return static_cast<std::uint32_t>(celsius * 10 + 2732.5);
}

ThermalZoneRecord Zone(const char* name, std::uint32_t index) {
    ThermalZoneRecord z{};
    std::strcpy(z.ZoneName, name);
    z.ZoneIndex = static_cast<std::uint8_t>(index);
    z.ZoneNumber = index + 1;
    return z;
}

std::vector<std::string> Texts(const std::vector<ZoneInfoLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

class ThermalZones : public kelvo_test::ComponentTest {
protected:
    ThermalZones() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        WriteFlags(g_Settings.TestFlags, ReadFlags(g_Settings.TestFlags) | PollForChanges);
    }
    ~ThermalZones() override { unsetenv("KELVO_MACHINE"); }
    void Boot(const std::string& profile) { machine_.boot(profile); }
    static std::vector<std::uint8_t> Policy(std::uint32_t level) {
        std::vector<std::uint8_t> p(power::SystemPowerPolicySize);
        EXPECT_EQ(power::call_power_information(level, {}, p), power::STATUS_SUCCESS);
        return p;
    }
    static void SetPolicy(std::uint32_t level, std::uint8_t fan, std::uint8_t minimum) {
        auto p = Policy(level);
        p[power::SppFanThrottleTolerance] = fan;
        p[power::SppMinThrottle] = minimum;
        ASSERT_EQ(power::call_power_information(level, p, p), power::STATUS_SUCCESS);
    }
};

TEST(ZoneInfoLines, ShowEveryFieldOfEachZone) {
    ResetThermalZonesState();
    auto first = Zone("\\_TZ.THRM", 0);
    first.ThermalConstant1 = 2;
    first.ThermalConstant2 = 5;
    first.Processors = 0x3;
    first.SamplingPeriod = 50;
    first.CurrentTemperature = 3182;
    first.PassiveTripPoint = Kelvin(90);
    first.CriticalTripPoint = 3732;
    first.ActiveTripPointCount = 0x102;  // only the low byte counts
    first.ActiveTripPoint[0] = Kelvin(70.5);
    first.ActiveTripPoint[1] = Kelvin(60);
    auto second = Zone("%s%n", 1);      // a name is shown as it is
    second.PassiveTripPoint = 2731;     // converts to 0xFFFFFFFF: unset
    second.ActiveTripPointCount = 200;  // more than a zone holds
    g_ThermalZones[0] = first;
    g_ThermalZones[1] = second;
    auto lines = ThermalZoneInfoLines();
    auto texts = Texts(lines);
    std::vector<std::string> expected = {"=== Thermal Zone Info ===",
                                         "\\_TZ.THRM",
                                         "TC1 : 2             TC2: 5",
                                         "PSL : CPU0, CPU1",
                                         "TSP : 5.0 Sec",
                                         "PSV : 90.0\xB0"
                                         "C    CRT : 100.0\xB0"
                                         "C",
                                         "TMP : 45.0\xB0"
                                         "C",
                                         "AC0  : 70.5\xB0"
                                         "C",
                                         "AC1  : 60.0\xB0"
                                         "C",
                                         " ",
                                         "%s%n",
                                         "TC1 : 0             TC2: 0",
                                         "PSL : None",
                                         "TSP : 0.0 Sec",
                                         "PSV : 0.0\xB0"
                                         "C    CRT : 0.0\xB0"
                                         "C",
                                         "TMP : 0.0\xB0"
                                         "C"};
    for (int a = 0; a < 10; ++a)
        expected.push_back("AC" + std::to_string(a) +
                           "  : 0.0\xB0"
                           "C");
    expected.push_back(" ");
    EXPECT_THAT(texts, ElementsAreArray(expected));
    EXPECT_TRUE(lines[9].list_only);
    EXPECT_FALSE(lines[8].list_only);
    ResetThermalZonesState();
}

TEST_F(ThermalZones, TheDefaultNotebooksTwoZonesAreRead) {
    ASSERT_TRUE(ReadThermalZones());
    std::lock_guard lock(g_ThermalZonesLock);
    ASSERT_EQ(ZonesPresent(), 2u);
    EXPECT_THAT(std::string(g_ThermalZones[0].ZoneName), HasSubstr("\\_TZ.THRM"));
    EXPECT_THAT(std::string(g_ThermalZones[1].ZoneName), HasSubstr("\\_TZ.THR2"));
    EXPECT_EQ(g_ThermalZones[1].ZoneIndex, 1);
    EXPECT_EQ(ZoneTenthsC(g_ThermalZones[0].PassiveTripPoint), 900u);
    EXPECT_EQ(ZoneTenthsC(g_ThermalZones[1].CriticalTripPoint), 980u);
    int degrees = SelectedZoneDegrees();
    EXPECT_GE(degrees, 20);
    EXPECT_LE(degrees, 60);
}

TEST_F(ThermalZones, ElevenZonesFillTheTenSlotsAndNoZonesGiveNoTable) {
    Boot("zones-eleven");
    ASSERT_TRUE(ReadThermalZones());
    {
        std::lock_guard lock(g_ThermalZonesLock);
        EXPECT_EQ(ZonesPresent(), 10u);
        EXPECT_EQ(g_ThermalZones[9].ZoneNumber, 10u);
    }
    Boot("zones-one");
    ResetThermalZonesState();
    ASSERT_TRUE(ReadThermalZones());
    {
        std::lock_guard lock(g_ThermalZonesLock);
        EXPECT_EQ(ZonesPresent(), 1u);
    }
    Boot("zones-none");
    EXPECT_FALSE(ReadThermalZones());
    std::lock_guard lock(g_ThermalZonesLock);
    EXPECT_EQ(ZonesPresent(), 1u) << "the table keeps what the last read left";
}

TEST_F(ThermalZones, WithoutPollingOrWithoutWmiThereIsNoTable) {
    WriteFlags(g_Settings.TestFlags, ReadFlags(g_Settings.TestFlags) & ~PollForChanges);
    EXPECT_FALSE(ReadThermalZones());
    WriteFlags(g_Settings.TestFlags, ReadFlags(g_Settings.TestFlags) | PollForChanges);
    ASSERT_TRUE(sim::inject_wmi_fault(1));
    EXPECT_FALSE(ReadThermalZones());
    EXPECT_THAT(pane(), IsEmpty()) << "silent";
    std::lock_guard lock(g_ThermalZonesLock);
    EXPECT_EQ(ZonesPresent(), 0u);
}

TEST_F(ThermalZones, AnUnreadablePowerStatusIsReported) {
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Fail));
    EXPECT_FALSE(ReadThermalZones());
    EXPECT_THAT(pane(), ElementsAre("Error reading AC status - Aborting Workload"));
}

TEST_F(ThermalZones, TheRefreshTouchesTheFanToleranceAndPutsItBack) {
    SetPolicy(power::SystemPowerPolicyAc, 80, 50);
    ASSERT_TRUE(ReadThermalZones());
    EXPECT_EQ(Policy(power::SystemPowerPolicyAc)[power::SppFanThrottleTolerance], 80);
    // Where the third write fails, the policy shows the temporary value.
    struct Case {
        std::uint8_t fan, minimum, temporary;
    } cases[] = {{80, 50, 50}, {50, 50, 100}};
    for (auto c : cases) {
        SetPolicy(power::SystemPowerPolicyAc, c.fan, c.minimum);
        ASSERT_TRUE(sim::inject_power_fault(1, 2));  // read and first write pass
        boxes_.expect("Error: Third CallNtPowerInformation() call failed.\r\n",
                      platform::ui::Answer::Ok);
        EXPECT_TRUE(ReadThermalZones()) << "the zones are read anyway";
        EXPECT_EQ(Policy(power::SystemPowerPolicyAc)[power::SppFanThrottleTolerance], c.temporary);
    }
}

TEST_F(ThermalZones, EachFailedPolicyCallHasItsBox) {
    const char* texts[] = {"Error: First CallNtPowerInformation() call failed.\r\n",
                           "Error: Second CallNtPowerInformation() call failed.\r\n"};
    for (int after = 0; after < 2; ++after) {
        ASSERT_TRUE(sim::inject_power_fault(1, after));
        boxes_.expect(texts[after], platform::ui::Answer::Ok);
        EXPECT_TRUE(ReadThermalZones());
    }
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Orvan\xAE Kelvo");
}

// The zones are read by the monitor's and the test's threads: what the reader says belongs to
// the run, and a stopped run says nothing more.
TEST_F(ThermalZones, AWorkersZoneLinesAndBoxesEndWithItsRun) {
    RunGuard run;
    auto read_in_the_run = [&] {
        std::thread worker([&] {
            RunScope scope(run);
            ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Fail));
            EXPECT_FALSE(ReadThermalZones());
            ASSERT_TRUE(sim::set_ac_power(sim::AcPower::On));
            ASSERT_TRUE(sim::inject_power_fault(1));
            EXPECT_TRUE(ReadThermalZones());
        });
        worker.join();
    };
    boxes_.expect("Error: First CallNtPowerInformation() call failed.\r\n",
                  platform::ui::Answer::Ok);
    read_in_the_run();
    const std::vector<std::string> lines = pane();
    EXPECT_THAT(lines, Contains("Error reading AC status - Aborting Workload"));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    run.Stop();
    read_in_the_run();
    EXPECT_EQ(pane(), lines);
    EXPECT_EQ(boxes_.shown().size(), 1u);
}

TEST_F(ThermalZones, OnBatteryTheBatteryPolicyIsRefreshed) {
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));
    SetPolicy(power::SystemPowerPolicyDc, 70, 30);
    SetPolicy(power::SystemPowerPolicyAc, 80, 50);
    ASSERT_TRUE(sim::inject_power_fault(1, 2));
    boxes_.expect("Error: Third CallNtPowerInformation() call failed.\r\n",
                  platform::ui::Answer::Ok);
    ASSERT_TRUE(ReadThermalZones());
    EXPECT_EQ(Policy(power::SystemPowerPolicyDc)[power::SppFanThrottleTolerance], 30);
    EXPECT_EQ(Policy(power::SystemPowerPolicyAc)[power::SppFanThrottleTolerance], 80)
        << "the AC policy is not touched";
}

TEST_F(ThermalZones, TheInfoWindowListsTheZonesAndRefreshesEachPollPeriod) {
    platform::ui::HeadlessFrontEnd front_end;
    platform::ui::set_front_end(&front_end);
    g_Settings.PollPeriod = 30;
    ASSERT_TRUE(ReadThermalZones());
    OpenThermalZoneDlg(&dialog_);
    CThermalZoneDlg* dlg = ThermalZoneDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->title(), "KELVO - Thermal Zone Info");
    auto shown = Texts(ThermalZoneInfoLines());
    EXPECT_EQ(dlg->count(IDC_ZONE_LIST), static_cast<int>(shown.size()));
    std::vector<std::string> results = shown;
    std::erase(results, std::string(" "));
    EXPECT_EQ(pane(), results) << "the opening lines also go to the results";
    EXPECT_THAT(dlg->timers(), Contains(std::pair<int, std::uint32_t>(IDT_ZONE_REFRESH, 30)));
    g_Settings.PollPeriod = 40;
    dlg->send({platform::ui::MessageKind::Timer, IDT_ZONE_REFRESH});
    EXPECT_EQ(dlg->count(IDC_ZONE_LIST), static_cast<int>(shown.size()))
        << "emptied, then filled again";
    EXPECT_EQ(pane(), results) << "a refresh writes no results";
    EXPECT_THAT(dlg->timers(), Contains(std::pair<int, std::uint32_t>(IDT_ZONE_REFRESH, 40)));
    EXPECT_EQ(dlg->parent(), &dialog_) << "owned by the main window";
    OpenThermalZoneDlg(&dialog_);
    EXPECT_EQ(ThermalZoneDlg(), dlg) << "one window at most";
    dlg->send({platform::ui::MessageKind::Command, 1});
    EXPECT_FALSE(dlg->shown());
    EXPECT_TRUE(dlg->timers().empty());
    CloseThermalZoneDlg();
    platform::ui::set_front_end(nullptr);
}

}  // namespace
