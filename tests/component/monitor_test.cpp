// The monitor loop on a machine with the real drivers and processor API library, readings
// pinned where a test needs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "hw/support_protocol.h"
#include "ospm/ospm_state.h"
#include "platform/sim/controls.h"
#include "platform/sim/faults.h"
#include "platform/time.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "runs/cpu_panels.h"
#include "runs/monitor.h"
#include "runs/runs_state.h"
#include "runs/sample_line.h"
#include "runs/workload_control.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/dts_info_dlg.h"
#include "sensing/sensing_state.h"
#include "sensing/thermal_zones.h"
#include "support/component_fixture.h"
#include "support/driver_requests.h"
#include "support/thread_names.h"
#include "support/until.h"
#include "support/workload_start_up.h"

namespace {

namespace sim = platform::sim;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class Monitor : public kelvo_test::ComponentTest {
protected:
    Monitor() { SetUpMachine(); }
    ~Monitor() override {
        if (g_Running) StartStopMonitor();
        ReleaseProcessorApi();
        ReleaseSupportDriver();
        unsetenv("KELVO_MACHINE");
    }
    // What start-up has done by the time the monitor starts.
    void SetUpMachine() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_Settings.PollPeriod = 20;
        kelvo_test::StartUpToMonitor();
    }
    void Reboot(const std::string& toml) {
        ReleaseProcessorApi();
        ReleaseSupportDriver();
        auto profile = sim::parse_profile(toml, "test");
        ASSERT_TRUE(profile.profile) << profile.error;
        ASSERT_TRUE(sim::boot(machine_.dir(), *profile.profile).ok);
        SetUpMachine();
    }
    // Waits (bounded) until a pane line contains `text`; the index of that line, or -1.
    int WaitForLine(const std::string& text, int from = 0) {
        int found = -1;
        kelvo_test::Until([&] {
            auto lines = pane();
            for (int k = from; k < static_cast<int>(lines.size()) && found < 0; ++k)
                if (lines[k].find(text) != std::string::npos) found = k;
            return found >= 0;
        });
        return found;
    }
    bool WaitForField(int id, const std::string& text) {
        return kelvo_test::Until([&] { return dialog_.text(id) == text; });
    }
    int Count(const std::string& text) {
        int n = 0;
        for (const auto& line : pane()) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(Monitor, StartsReportsEveryProcessorAndStopsCleanly) {
    ASSERT_EQ(StartStopMonitor(), 1);
    EXPECT_TRUE(g_Running);
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Stop Monitor");
    ASSERT_GE(WaitForLine("Processor 1 : DIGITAL TMP["), 0);
    auto lines = pane();
    EXPECT_THAT(lines[0], HasSubstr(":  ** Monitor Started **"));
    EXPECT_THAT(lines, Contains(HasSubstr(":  \\_TZ.THRM_0  TMP[ ")))
        << "each zone's first reading";
    EXPECT_THAT(lines, Contains(HasSubstr(" Processor 0 : CState [C0/C1] --> [C3]")));
    ASSERT_TRUE(WaitForField(IDC_CPU0_FREQ, "1000"));
    EXPECT_EQ(dialog_.text(IDC_CPU0_TM), "Thermal Monitor Idle");
    EXPECT_EQ(dialog_.text(IDC_CPU0_CSTATE), "C3");
    StartStopMonitor();
    auto stopped = pane();
    EXPECT_THAT(stopped.back(), HasSubstr(":  ** Monitor Stopped **"));
    for (int id : {IDC_CPU0_FREQ, IDC_CPU1_FREQ, IDC_CPU0_TEMP, IDC_CPU1_TEMP, IDC_CPU0_CSTATE,
                   IDC_CPU1_CSTATE})
        EXPECT_EQ(dialog_.text(id), "--") << id;
    EXPECT_EQ(dialog_.text(IDC_ZONE_TEMP),
              "0\xB0"
              "C");
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Start Monitor");
    platform::time::sleep_ms(100);
    EXPECT_EQ(pane(), stopped) << "a stopped monitor writes nothing more";
}

TEST_F(Monitor, ThePollRunsOnAThreadNamedForIt) {
    EXPECT_THAT(kelvo_test::ThreadNames(), Not(Contains("kelvo monitor")));
    StartStopMonitor();
    EXPECT_TRUE(kelvo_test::Until(
        [] { return std::ranges::count(kelvo_test::ThreadNames(), "kelvo monitor") == 1; }));
    StartStopMonitor();
    EXPECT_THAT(kelvo_test::ThreadNames(), Not(Contains("kelvo monitor")));
}

TEST_F(Monitor, WithoutZonesTheRunSaysSoOnceAndShowsNoZoneLines) {
    Reboot("[processor]\ncount = 2\n");  // a machine without thermal zones
    StartStopMonitor();
    ASSERT_GE(WaitForLine("Processor 1 : DIGITAL TMP["), 0);
    StartStopMonitor();
    EXPECT_EQ(Count(":  No temperature reading"), 1);
    EXPECT_EQ(Count("TMP[ ") - Count("DIGITAL TMP["), 0);
}

TEST_F(Monitor, StartingAndStoppingAtOnceLeavesTheStoppedState) {
    StartStopMonitor();
    StartStopMonitor();
    auto lines = pane();
    EXPECT_THAT(lines.back(), HasSubstr("** Monitor Stopped **"));
    EXPECT_EQ(dialog_.text(IDC_CPU0_FREQ), "--");
    EXPECT_EQ(dialog_.text(IDC_ZONE_TEMP),
              "0\xB0"
              "C");
    platform::time::sleep_ms(60);
    EXPECT_EQ(pane(), lines);
}

TEST_F(Monitor, AMonitorThreadThatCannotStartIsReportedAndTheNextPressStops) {
    ASSERT_TRUE(sim::inject_thread_fault(1));
    ASSERT_EQ(StartStopMonitor(), 1);
    EXPECT_TRUE(g_Running);
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Stop Monitor");
    platform::time::sleep_ms(60);
    auto lines = pane();
    ASSERT_EQ(lines.size(), 2u) << "no polling";
    EXPECT_EQ(lines[1], "Monitor failed to initialize");
    StartStopMonitor();
    EXPECT_FALSE(g_Running);
    EXPECT_THAT(pane().back(), HasSubstr(":  ** Monitor Stopped **"));
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Start Monitor");
}

TEST_F(Monitor, AFrequencyMoveOfTenIsReportedAndOfNineIsNot) {
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Frequency, 1000));
    StartStopMonitor();
    ASSERT_TRUE(WaitForField(IDC_CPU0_FREQ, "1000"));
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Frequency, 1009));
    ASSERT_TRUE(WaitForField(IDC_CPU0_FREQ, "1009"));
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Frequency, 1010));
    ASSERT_TRUE(WaitForField(IDC_CPU0_FREQ, "1010"));
    int line = WaitForLine("Frequency [Processor 0]: 1000MHz -> 1010MHz");
    EXPECT_GE(line, 0);
    EXPECT_EQ(Count("Frequency [Processor 0]"), 1);
}

TEST_F(Monitor, AnUnreadableSensorIsReportedEveryPollThenItsFirstValue) {
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Dts, 40));
    ASSERT_TRUE(sim::inject_ioctl_fault(0x222038, 6));  // three polls of two processors
    StartStopMonitor();
    int first_valid = WaitForLine(
        "Processor 0 : DIGITAL TMP[ 60\xB0"
        "C ]");
    ASSERT_GE(first_valid, 0);
    EXPECT_GE(Count("Processor 0 : DIGITAL TMP[ >100\xB0"
                    "C ]"),
              2);
    auto lines = pane();
    for (int k = first_valid + 1; k < static_cast<int>(lines.size()); ++k)
        EXPECT_THAT(lines[k], Not(HasSubstr("Processor 0 : DIGITAL TMP[ >")));
    EXPECT_TRUE(WaitForField(IDC_CPU0_TEMP, "60"));
}

TEST_F(Monitor, WithMultiThreadingTheCStatesAreLeftAlone) {
    g_ProcessorInfo.MultiThreading = 1;
    dialog_.set_text(IDC_CPU0_CSTATE, "as start-up left it");
    StartStopMonitor();
    ASSERT_GE(WaitForLine("Processor 1 : DIGITAL TMP["), 0);
    platform::time::sleep_ms(60);
    EXPECT_EQ(Count("CState"), 0);
    EXPECT_EQ(dialog_.text(IDC_CPU0_CSTATE), "as start-up left it");
}

TEST_F(Monitor, OnTheClassifiedSystemTheFieldsStayButTheLinesCome) {
    g_OsCode = 32;
    dialog_.set_text(IDC_CPU0_CSTATE, "--");
    StartStopMonitor();
    EXPECT_GE(WaitForLine("Processor 0 : CState [C0/C1] --> [C3]"), 0);
    EXPECT_EQ(dialog_.text(IDC_CPU0_CSTATE), "--");
}

TEST_F(Monitor, WithCStatePollingDisabledTheCStatesComeFromTheQueryAlone) {
    g_Settings.CStatePollingDisabled = 1;
    StartStopMonitor();
    EXPECT_GE(WaitForLine("Processor 0 : CState"), 0);  // from the information query alone
}

TEST_F(Monitor, APowerStatusFailureEndsTheRunBeforeAnyPoll) {
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Fail));
    sim::clear_request_log("kelvo");  // what the tool's start-up asked
    StartStopMonitor();
    ASSERT_GE(WaitForLine("Error reading AC status - Aborting Test"), 0);
    platform::time::sleep_ms(80);
    EXPECT_EQ(Count("DIGITAL TMP"), 0);
    EXPECT_EQ(kelvo_test::RequestsOf(IOCTL_TU_READDTS).size(), 2u)
        << "each processor's first reading, in the set-up; no poll's";
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Stop Monitor") << "it looks running until stopped";
    StartStopMonitor();
    EXPECT_THAT(pane().back(), HasSubstr("** Monitor Stopped **"));
}

TEST_F(Monitor, AnActiveThermalMonitorIsReportedEveryPoll) {
    ASSERT_TRUE(sim::force_reading(1, sim::Reading::ThermalMonitor, 1));
    StartStopMonitor();
    ASSERT_GE(WaitForLine("Thermal Monitor detected for processor 1"), 0);
    EXPECT_TRUE(WaitForField(IDC_CPU1_TM, "Thermal Monitor Active"));
    EXPECT_EQ(dialog_.text(IDC_CPU0_TM), "Thermal Monitor Idle");
    EXPECT_EQ(dialog_.m_ThermalMonitorActive[1].load(), 1);
}

TEST_F(Monitor, TheMinimisedWindowShowsTheFrequencyInItsTitle) {
    dialog_.show_window(platform::ui::ShowCommand::Minimize);
    StartStopMonitor();
    kelvo_test::Until([&] { return dialog_.title().starts_with("KELVO:"); });
    EXPECT_THAT(dialog_.title(), ::testing::MatchesRegex("KELVO: 1000MHz [0-9]+\xB0"
                                                         "C"))
        << "with the selected zone's temperature";
}

TEST_F(Monitor, WithOneProcessorOnlyTheFirstFieldsChange) {
    Reboot(
        "[processor]\ncount = 1\nfeatures_edx = 0xAFE9FBFF\nlogical_per_package = 1\ncores_per_package = 1\n");
    ASSERT_EQ(g_ProcessorCount, 1u);
    StartStopMonitor();
    ASSERT_TRUE(WaitForField(IDC_CPU0_FREQ, "1000"));
    EXPECT_EQ(dialog_.text(IDC_CPU1_FREQ), "--");
    EXPECT_EQ(Count("Processor 1"), 0);
}

}  // namespace

namespace {

class DtsInfo : public Monitor {
protected:
    std::vector<std::string> Open() {
        platform::ui::HeadlessFrontEnd front_end;
        platform::ui::set_front_end(&front_end);
        CDtsInfoDlg dialog;
        front_end.post([&] { dialog.send({platform::ui::MessageKind::Command, 1}); });  // Close
        front_end.run_modal(dialog);
        platform::ui::set_front_end(nullptr);
        return dialog.list(IDC_DTS_LIST)->lines_from(0);
    }
};

TEST_F(DtsInfo, ListsEachProcessorsInterruptSettings) {
    // Threshold 1 at 20 below TjMax, enabled; threshold 2 at 5 below, disabled; high and overheat
    // enabled.
    Reboot("[processor]\nthermal_interrupt = 0x00059411\n");
    auto lines = Open();
    const std::vector<std::string> one = {
        "Threshold#1 : Enabled,  80 \xB0"
        "C ",
        "Threshold#2 : Disabled ",
        "High Temperature Interrupt Enable : Enabled ",
        "Low Temperature Interrupt Enable  : Disabled ",
        "THERMTRIP# Interrupt Enable      : Disabled ",
        "FORCPR# Interrupt Enable             : Disabled ",
        "Overheat Interrupt Enable               : Enabled ",
    };
    std::vector<std::string> expected = {"=== Digital Thermal Sensor Info ===",
                                         "==Processor 0 details== :"};
    expected.insert(expected.end(), one.begin(), one.end());
    expected.push_back(" ");
    expected.push_back("==Processor 1 details== :");
    expected.insert(expected.end(), one.begin(), one.end());
    expected.push_back(" ");
    EXPECT_EQ(lines, expected);
    auto results = pane();
    EXPECT_EQ(results.size(), expected.size() - 2) << "the separators stay in the list";
    EXPECT_EQ(results.front(), "=== Digital Thermal Sensor Info ===");
}

TEST_F(DtsInfo, AFailedRequestStopsTheListAtThatProcessor) {
    ASSERT_TRUE(sim::inject_ioctl_fault(0x222010, 1));
    g_Settings.OutputFlags |= DebugTrace;
    auto lines = Open();
    EXPECT_EQ(lines, (std::vector<std::string>{"=== Digital Thermal Sensor Info ===",
                                               "==Processor 0 details== :"}));
    EXPECT_THAT(traced(), Contains("kelvo.exe: Digital Info Display: DeviceIoControl failed.\r\n"));
}

// Each of a poll's reads is traced in the step that reports it: every processor's frequency, the
// idle states, then every processor's sensor, modulation and Thermal Monitor.
TEST_F(Monitor, APollTracesEachReadInTheStepThatReportsIt) {
    g_Settings.OutputFlags |= DebugTrace;
    MonitorPoller poller;
    poller.SetUp();
    traced();  // what the set-up read
    poller.Poll();
    const std::string freq = "GetProcessorFreq - Pollex", idle = " CurrentIdleState",
                      dts = "UpdateDigitalReadOut(", duty = "GetThrottle()",
                      tm = "GetAutoThrottle - Pollex";
    EXPECT_EQ(traced_markers({freq, idle, dts, duty, tm}),
              (std::vector<std::string>{freq, freq, idle, idle, dts, dts, duty, duty, tm, tm}));
}

TEST_F(Monitor, AWorkloadIsStoppedBeforeTheMonitorStoppedLine) {
    StartStopMonitor();
    g_WorkloadOn[0] = 1;  // as its button leaves it
    StartStopMonitor();
    auto lines = pane();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("** Workload Stopped (Processor 0) **"));
    EXPECT_THAT(lines.back(), HasSubstr("** Monitor Stopped **"));
}

TEST_F(Monitor, TjMaxIs85ForAPartThatSaysSoAndAnUnreadableRegisterFailsTheStartUp) {
    Reboot("[processor]\ntjmax_85 = true\n");
    EXPECT_EQ(g_TjMax, 85);
    std::uint32_t readout = 0;
    ASSERT_EQ(UpdateDigitalReadOut(0, &readout), 1);
    EXPECT_EQ(TemperatureText(true, readout), std::to_string(85 - static_cast<int>(readout)));
    EXPECT_EQ(TemperatureText(false, readout), ">85");
    g_Settings.OutputFlags |= DebugTrace;
    ASSERT_TRUE(sim::inject_ioctl_fault(0x222034, 1));
    EXPECT_EQ(DetermineTjMax(), 0);
    EXPECT_THAT(traced(), Contains("kelvo.exe: TjMax: ReadMSR() failed.\r\n"));
}

TEST_F(Monitor, OnlyTheSupportedSignaturesAreRead) {
    const std::pair<std::uint32_t, int> cases[] = {
        {0x6E8, 1}, {0x6F6, 1}, {0x668, 1}, {0x6D8, 0}, {0xF29, 0}};
    for (auto [signature, result] : cases) {
        g_ProcessorInfo.CPUSignature = signature;
        std::uint32_t readout = 0;
        EXPECT_EQ(UpdateDigitalReadOut(0, &readout), result) << std::hex << signature;
    }
}

}  // namespace
