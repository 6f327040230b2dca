// On-demand clock modulation on machines with the real support driver: the enumeration of both
// mechanisms, reading and setting, and the main window's controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/main_dlg.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "hw/support_protocol.h"
#include "ospm/ospm_state.h"
#include "platform/sim/controls.h"
#include "platform/sim/faults.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "platform/ui/dialog.h"
#include "res/resource_ids.h"
#include "runs/cpu_controls.h"
#include "runs/monitor.h"
#include "runs/runs_state.h"
#include "runs/workload_control.h"
#include "runs/workload_levels.h"
#include "sensing/clock_modulation.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/sensing_state.h"
#include "sensing/throttle_controls.h"
#include "sensing/throttle_entries.h"
#include "support/component_fixture.h"
#include "support/driver_requests.h"
#include "support/until.h"
#include "support/workload_start_up.h"

namespace {

namespace sim = platform::sim;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ClockModulation : public kelvo_test::ComponentTest {
protected:
    ClockModulation() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        g_Settings.OutputFlags |= DebugTrace;
        g_Settings.PollPeriod = 20;
        SetUp("default");
    }
    ~ClockModulation() override {
        if (g_Running) StartStopMonitor();
        ReleaseProcessorApi();
        ReleaseSupportDriver();
        unsetenv("KELVO_MACHINE");
    }
    // The machine of `profile` as start-up leaves it before the enumeration.
    void SetUp(const std::string& profile) {
        ReleaseProcessorApi();
        ReleaseSupportDriver();
        ResetSupportProtocolState();
        if (profile != "default") {
            machine_.boot(profile);
        }
        kelvo_test::StartUpToMonitor();  // engaging starts the monitor
        traced();
    }
    void UseProcessorMechanism(bool on) {
        std::uint32_t flags = ReadFlags(g_Settings.TestFlags);
        WriteFlags(g_Settings.TestFlags,
                   on ? flags | ProcessorClockModulation : flags & ~ProcessorClockModulation);
    }
    std::uint32_t Duty(std::uint32_t processor) {
        std::uint32_t duty = 0;
        EXPECT_EQ(GetThrottle(&duty, processor, false), 1);
        return duty;
    }
    // Chooses `entry` in the processor's combo box and presses its button.
    void Engage(std::uint32_t processor, int entry) {
        dialog_.set_selection(processor == 0 ? IDC_CPU0_THROTTLE_LEVEL : IDC_CPU1_THROTTLE_LEVEL,
                              entry);
        ThrottleStartStop(processor);
    }
};

TEST_F(ClockModulation, ABlockFromTheTablesNeedsNoChipsetProbe) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    EXPECT_EQ(g_ClockModulation.Chipset.BlockAddress, 0x1010u);
    EXPECT_EQ(g_ClockModulation.ChipsetId, 0u);
    EXPECT_EQ(g_ClockModulation.ChipsetConfigAddress, 0u);
    EXPECT_EQ(g_ClockModulation.ChipsetIndex, 0u);
    EXPECT_EQ(g_ClockModulation.ProcessorControlEnabled, 1u) << "the processor reports TM and TCC";
    EXPECT_EQ(g_ClockModulation.Chipset.Mask, 0xFFFFFFE1u);
    EXPECT_THAT(kelvo_test::RequestsOf(IOCTL_TU_GETCHIPSETINFO), IsEmpty())
        << "no chipset asked for";
    EXPECT_THAT(kelvo_test::RequestsOf(IOCTL_TU_GETPBLKADDRESS), IsEmpty());
    auto traces = trace_texts();
    EXPECT_THAT(traces, Not(Contains(HasSubstr("No PBLK found"))));
    EXPECT_THAT(traces, Contains(HasSubstr("GetDefaultThrottle: Register(CS): 0x")));
    EXPECT_THAT(traces, Contains(HasSubstr("GetDefaultThrottle: Register(P): 0x")));
    EXPECT_THAT(
        pane(),
        ElementsAre("On Demand Clock Modulation [Processor 0] : Chipset: 0-0  Processor: 0-0",
                    "On Demand Clock Modulation [Processor 1] : Chipset: 0-0  Processor: 0-0"));
}

TEST_F(ClockModulation, WithoutABlockInTheTablesTheChipsetIsProbed) {
    SetUp("acpi-no-pblk");
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    EXPECT_EQ(g_ClockModulation.ChipsetIndex, 4u);
    EXPECT_EQ(g_ClockModulation.ChipsetId, 0x27B91A2Bu);
    EXPECT_EQ(g_ClockModulation.ChipsetConfigAddress, 0x8000F840u);
    EXPECT_EQ(g_ClockModulation.Chipset.BlockAddress, 0x1010u);
    // The table's chipsets are asked for in turn until one is present, then that one's block.
    auto probes = kelvo_test::RequestsOf(IOCTL_TU_GETCHIPSETINFO);
    ASSERT_EQ(probes.size(), 5u);
    EXPECT_EQ(probes.back().in, kelvo_test::LeWords({0x27B91A2B}));
    EXPECT_EQ(probes.back().out, "01");
    for (std::size_t k = 0; k + 1 < probes.size(); ++k) EXPECT_EQ(probes[k].out, "00") << k;
    auto block = kelvo_test::RequestsOf(IOCTL_TU_GETPBLKADDRESS);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].in, kelvo_test::LeWords({0x8000F840}));
    auto traces = trace_texts();
    EXPECT_THAT(
        traces,
        Contains(
            "No PBLK found in ACPI Table: Checking for chipset On Demand Clock Modulation support."));
    EXPECT_THAT(traces, Contains("GetPBLKAddress: PBLKAddress: 0x1010"));
}

TEST_F(ClockModulation, TheOtherTableFormsGiveTheBlockAndTheField) {
    SetUp("acpi-ptc");
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    EXPECT_EQ(g_ClockModulation.Chipset.BlockAddress, 0x1010u);
    EXPECT_THAT(trace_texts(), Contains("GetACPIPBLKInfo: Found _PTC Object!"));
    SetUp("acpi-no-duty");
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    EXPECT_EQ(g_ClockModulation.Chipset.DutyWidth, 3u);
    EXPECT_EQ(g_ClockModulation.Chipset.DutyOffset, 1u);
}

TEST_F(ClockModulation, EveryEnumerationFailureShowsTheErrorBox) {
    struct Case {
        const char* profile;
        std::uint32_t failing_code;  // 0: none
        const char* trace;
    } cases[] = {
        {"no-chipset-modulation", 0, "GetChipsetInfo() failed."},
        {"acpi-no-pblk", IOCTL_TU_GETPBLKADDRESS, "GetPBLKAddress() failed."},
        {"default", IOCTL_TU_GETDEFAULTTHROTTLING, "GetDefaultThrottle() failed."},
        {"default", IOCTL_TU_GETTHROTTLING, "GetThrottle() failed."},
    };
    for (const auto& c : cases) {
        SetUp(c.profile);
        if (c.failing_code) {
            ASSERT_TRUE(sim::inject_ioctl_fault(c.failing_code, 1));
        }
        boxes_.expect(
            "Error enumerating On Demand Clock Modulation support.\r\n\r\nTerminating Tool.",
            platform::ui::Answer::Ok);
        EXPECT_EQ(EnumerateClockModulation(g_ProcessorInfo), 0) << c.trace;
        EXPECT_THAT(trace_texts(), Contains(c.trace));
        ASSERT_FALSE(boxes_.shown().empty());
        EXPECT_EQ(boxes_.shown().back().caption, "Orvan\xAE Kelvo");
        EXPECT_EQ(boxes_.shown().back().icon, platform::ui::Icon::Stop);
        sim::clear_faults();
    }
}

TEST_F(ClockModulation, LevelOneOnTheProcessorWrites1EAndReadsBackAsTwelveAndAHalfPercent) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    UseProcessorMechanism(true);
    ASSERT_EQ(SetThrottle(1, 0), 1);
    EXPECT_EQ(Duty(0), 7u);
    EXPECT_EQ(g_ClockModulation.Processor.Value & 0x1E, 0x1Eu);
    EXPECT_EQ(ThrottleEntryOf(7, 3, 8), 1);
    EXPECT_EQ(Duty(1), 0u) << "the processor mechanism is per processor";
    ASSERT_EQ(SetThrottle(7, 0), 1);
    EXPECT_EQ(g_ClockModulation.Processor.Value, 0x12u);
    ASSERT_EQ(SetThrottle(0x100, 0), 1) << "only the low byte counts: level 0";
    EXPECT_EQ(Duty(0), 0u);
}

TEST_F(ClockModulation, BothMechanismsOnGiveTheSmallerDuty) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    UseProcessorMechanism(false);
    ASSERT_EQ(SetThrottle(2, 0), 1);  // chipset duty 6
    EXPECT_EQ(g_ClockModulation.ProcessorControlEnabled, 1u) << "held at 0 for the request only";
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Duty, 0x16));  // processor duty 3
    traced();
    std::uint32_t duty = 0;
    ASSERT_EQ(GetThrottle(&duty, 0, true), 1);
    EXPECT_EQ(duty, 3u);
    EXPECT_EQ(pane().back(),
              "On Demand Clock Modulation [Processor 0] : Chipset: 1-6  Processor: 1-3");
    EXPECT_EQ(Duty(1), 6u) << "the chipset's block is the package's";
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Duty, 0x10));  // enabled, duty 0
    ASSERT_EQ(SetThrottle(0, 0), 1);
    EXPECT_EQ(Duty(0), 0u);
}

TEST_F(ClockModulation, AFailedReadLeaves255) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    ASSERT_TRUE(sim::inject_ioctl_fault(IOCTL_TU_GETTHROTTLING, 1));
    std::uint32_t duty = 0;
    EXPECT_EQ(GetThrottle(&duty, 0, false), 0);
    EXPECT_EQ(duty, 255u);
    EXPECT_THAT(trace_texts(), Contains("GetThrottle: DeviceIoControl failed."));
}

TEST_F(ClockModulation, TheCombosHoldEighthsOrQuartersAndTheRefreshShowsAnEngagedProcessor) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    UseProcessorMechanism(true);
    ASSERT_EQ(SetThrottle(4, 1), 1);
    ThrottleDialogProc();
    ASSERT_EQ(dialog_.count(IDC_CPU0_THROTTLE_LEVEL), 8);
    EXPECT_EQ(dialog_.item_text(IDC_CPU0_THROTTLE_LEVEL, 1), "12.5%");
    EXPECT_EQ(dialog_.item_text(IDC_CPU1_THROTTLE_LEVEL, 7), "87.5%");
    EXPECT_EQ(dialog_.selection(IDC_CPU0_THROTTLE_LEVEL), 0);
    EXPECT_EQ(dialog_.selection(IDC_CPU1_THROTTLE_LEVEL), 4) << "50% reads back as 50%";
    EXPECT_EQ(dialog_.text(IDC_CPU1_THROTTLE), "Stop");
    EXPECT_TRUE(g_ModulationEngaged);
    EXPECT_TRUE(dialog_.visible(IDC_CPU0_THROTTLE));
    EXPECT_FALSE(dialog_.visible(IDC_TEST_PROGRESS));

    SetUp("chipset-duty2");
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    UseProcessorMechanism(false);
    FillThrottleCombos();
    ASSERT_EQ(dialog_.count(IDC_CPU0_THROTTLE_LEVEL), 4);
    EXPECT_EQ(dialog_.item_text(IDC_CPU0_THROTTLE_LEVEL, 3), "75%");
    for (int entry = 1; entry < 4; ++entry) {
        ASSERT_EQ(SetThrottle(static_cast<std::uint32_t>(entry), 0), 1);
        EXPECT_EQ(ThrottleEntryOf(Duty(0), 2, 4), entry)
            << "an engaged level reads back as its entry";
    }
}

// The four-entry list under either mechanism: each entry stops the clock for the share its
// label says, and the refresh selects it again from what it reads back.
TEST_F(ClockModulation, EachQuarterEngagesWhatItSaysAndTheRefreshSelectsItAgain) {
    struct Case {
        bool processor_mechanism;
        int entry;
        const char* label;
        int stopped_percent;
        std::uint32_t duty;  // read back: the clock runs duty / 2^width of the time
    } cases[] = {
        {false, 1, "25%", 25, 3}, {false, 2, "50%", 50, 2}, {false, 3, "75%", 75, 1},
        {true, 1, "25%", 25, 6},  {true, 2, "50%", 50, 4},  {true, 3, "75%", 75, 2},
    };
    SetUp("chipset-duty2");
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    const double idle_mhz = sim::processor_readings().at(0).mhz;
    for (const auto& c : cases) {
        const std::string what =
            std::string(c.processor_mechanism ? "processor " : "chipset ") + c.label;
        UseProcessorMechanism(c.processor_mechanism);
        ThrottleDialogProc();
        ASSERT_EQ(dialog_.count(IDC_CPU0_THROTTLE_LEVEL), 4) << what;
        EXPECT_EQ(dialog_.item_text(IDC_CPU0_THROTTLE_LEVEL, c.entry), c.label) << what;
        Engage(0, c.entry);
        EXPECT_EQ(Duty(0), c.duty) << what;
        EXPECT_DOUBLE_EQ(sim::processor_readings().at(0).mhz,
                         idle_mhz * (100 - c.stopped_percent) / 100)
            << what;
        ThrottleDialogProc();
        EXPECT_EQ(dialog_.selection(IDC_CPU0_THROTTLE_LEVEL), c.entry) << what;
        EXPECT_EQ(dialog_.text(IDC_CPU0_THROTTLE), "Stop") << what;
        ThrottleStartStop(0);
        EXPECT_EQ(Duty(0), 0u) << what;
        if (g_Running) StartStopMonitor();
    }
}

TEST_F(ClockModulation, InWorkloadTestModeTheTestControlsShow) {
    WriteFlags(g_Settings.TestFlags, ReadFlags(g_Settings.TestFlags) & ~MonitorMode);
    g_ProcessorInfo.DualCore = 0;
    ThrottleDialogProc();
    EXPECT_TRUE(dialog_.visible(IDC_TEST_PROGRESS));
    EXPECT_FALSE(dialog_.visible(IDC_CPU0_THROTTLE));
    EXPECT_FALSE(dialog_.enabled(IDC_CPU1_THROTTLE));
    EXPECT_EQ(dialog_.text(IDC_CPU1_FREQ), "--");
    EXPECT_FALSE(dialog_.enabled(IDC_CPU1_FREQ));
}

TEST_F(ClockModulation, TheButtonEngagesStartsTheMonitorAndReleases) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    UseProcessorMechanism(true);
    ThrottleDialogProc();
    Engage(0, 4);
    EXPECT_TRUE(g_ModulationEngaged);
    EXPECT_TRUE(g_Running) << "the monitor started with it";
    EXPECT_EQ(dialog_.text(IDC_CPU0_THROTTLE), "Stop");
    EXPECT_FALSE(dialog_.enabled(IDC_CPU0_THROTTLE_LEVEL));
    EXPECT_EQ(Duty(0), 4u);
    ThrottleStartStop(0);
    EXPECT_FALSE(g_ModulationEngaged);
    EXPECT_EQ(dialog_.text(IDC_CPU0_THROTTLE), "Start");
    EXPECT_TRUE(dialog_.enabled(IDC_CPU0_THROTTLE_LEVEL));
    EXPECT_EQ(Duty(0), 0u);
    EXPECT_THAT(pane(), Contains("Disengaging all On Demand Clock Modulation"));
}

TEST_F(ClockModulation, UnderTheChipsetReleasingOneProcessorReleasesBoth) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    for (bool processor_mechanism : {false, true}) {
        UseProcessorMechanism(processor_mechanism);
        ThrottleDialogProc();
        Engage(0, 2);
        Engage(1, 2);
        ThrottleStartStop(1);
        EXPECT_EQ(dialog_.text(IDC_CPU1_THROTTLE), "Start");
        EXPECT_EQ(dialog_.text(IDC_CPU0_THROTTLE), processor_mechanism ? "Stop" : "Start")
            << processor_mechanism;
        EXPECT_EQ(Duty(0), processor_mechanism ? 6u : 0u) << processor_mechanism;
        if (processor_mechanism) ThrottleStartStop(0);
    }
}

TEST_F(ClockModulation, TheChipsetsBlockModulatesOnEveryKindOfTables) {
    struct Case {
        const char* profile;
        std::uint32_t duty;  // read back after engaging entry 1
    } cases[] = {{"default", 7},
                 {"acpi-ptc", 7},
                 {"acpi-no-pblk", 7},
                 {"acpi-no-duty", 7},
                 {"chipset-duty2", 3}};
    UseProcessorMechanism(false);
    for (const auto& c : cases) {
        SetUp(c.profile);
        ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1) << c.profile;
        ThrottleDialogProc();
        Engage(0, 1);
        EXPECT_EQ(dialog_.text(IDC_CPU0_THROTTLE), "Stop") << c.profile;
        EXPECT_EQ(Duty(0), c.duty) << c.profile;
        EXPECT_EQ(Duty(1), c.duty) << c.profile << ": the block is the package's";
        ThrottleStartStop(0);
        EXPECT_EQ(Duty(0), 0u) << c.profile;
        if (g_Running) StartStopMonitor();
    }
}

TEST_F(ClockModulation, ZeroPercentOrNoSelectionAppliesNothing) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
    ThrottleDialogProc();
    Engage(0, 0);
    EXPECT_FALSE(g_ModulationEngaged);
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(dialog_.text(IDC_CPU0_THROTTLE), "Start");
    EXPECT_EQ(Duty(0), 0u);
    boxes_.expect("Unable to read Throttle Level input value\r\n\r\nPlease try again.",
                  platform::ui::Answer::Ok);
    Engage(0, -1);
    EXPECT_FALSE(g_ModulationEngaged) << "raised by the click, then inverted";
    EXPECT_EQ(boxes_.shown().size(), 1u);
}

}  // namespace

namespace {

// A notebook whose cores settle within a fraction of a second and stay clear of TjMax (about
// 80 degrees at a full load, 60 at half the clock).
constexpr const char* kQuickNotebook = R"(
[processor]
count = 2
brand = "Orvan(R) Obrin(TM) Duo CPU K2000 @ 2.00GHz"
[thermal]
r_c_per_w = 3.0
sink_c_per_w = 0.0
dynamic_w = 14.0
acceleration = 20.0
)";

class ModulatedWorkload : public kelvo_test::ComponentTest {
protected:
    ModulatedWorkload() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        machine_.boot_text(kQuickNotebook, "quick");
        g_Settings.PollPeriod = 50;
        WriteFlags(g_Settings.TestFlags,
                   ReadFlags(g_Settings.TestFlags) | ProcessorClockModulation);
        kelvo_test::StartUpToWorkloads();
        EXPECT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);
        ThrottleDialogProc();
    }
    ~ModulatedWorkload() override {
        if (g_WorkloadOn[0]) WorkloadStartStop(0);
        if (g_Running) StartStopMonitor();
        ReleaseProcessorApi();
        ReleaseSupportDriver();
        unsetenv("KELVO_MACHINE");
    }
    double Degrees() {
        std::uint32_t readout = 0;
        EXPECT_EQ(UpdateDigitalReadOut(0, &readout), 1);
        return g_TjMax - static_cast<double>(readout);
    }
    bool PaneHas(const std::string& text) {
        for (const auto& line : pane())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ModulatedWorkload, FiftyPercentOnALoadedProcessorShowsItsChangeAndHalvesItsFrequency) {
    int full = -1;
    for (std::uint32_t r = 0; r < g_LevelCount; ++r)
        if (WorkloadLevelTable[r].PowerLevel == 100) full = static_cast<int>(r);
    ASSERT_GE(full, 0);
    dialog_.set_selection(IDC_CPU0_LEVEL, full);
    WorkloadStartStop(0);
    ASSERT_TRUE(g_Running) << "the monitor starts with the workload";
    // Above the 45 degrees it starts at, even when a busy host gives the workload little time.
    ASSERT_TRUE(kelvo_test::Until(
        [&] { return dialog_.text(IDC_CPU0_FREQ) == "2000" && Degrees() > 46; }, 20000))
        << dialog_.text(IDC_CPU0_FREQ) << " MHz, " << Degrees() << " C";
    EXPECT_EQ(dialog_.colour_of(IDC_CPU0_FREQ).transparent, true)
        << "not modulated: the plain readout";

    dialog_.set_selection(IDC_CPU0_THROTTLE_LEVEL, 4);  // 50%
    ThrottleStartStop(0);
    ASSERT_TRUE(kelvo_test::Until(
        [&] { return PaneHas("Duty cycle value change for processor 0: 0x0 -> 0x4"); }, 5000));
    ASSERT_TRUE(kelvo_test::Until([&] { return dialog_.text(IDC_CPU0_FREQ) == "1000"; }, 5000))
        << dialog_.text(IDC_CPU0_FREQ);
    EXPECT_EQ(dialog_.colour_of(IDC_CPU0_FREQ).background, (platform::ui::Rgb{0, 200, 200}));
    // How much cooler the modulated processor runs depends on the host's share for the workload;
    // the thermal model's tests measure the heat per unit of load instead.

    ThrottleStartStop(0);
    EXPECT_TRUE(kelvo_test::Until(
        [&] { return PaneHas("Duty cycle value change for processor 0: 0x4 -> 0x0"); }, 5000));
}

}  // namespace
