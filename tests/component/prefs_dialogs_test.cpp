// The Output and Advanced Preferences dialogs, run through their entries on the headless
// front-end: what they show, what OK stores in the settings and the registry, and what makes
// the Advanced Preferences stay open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/advanced_prefs_dlg.h"
#include "app/output_prefs_dlg.h"
#include "hw/processor_check.h"
#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "sensing/log_port.h"
#include "sensing/thermal_zones.h"
#include "shared/settings_store.h"
#include "support/component_fixture.h"

namespace {

using platform::ui::Answer;
using platform::ui::Dialog;
using platform::ui::kIdCancel;
using platform::ui::kIdOk;
using platform::ui::MessageKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* ZoneBox = "Unable to read Thermal Zone selection\r\n\r\nPlease try again.";
constexpr const char* UnreadableDurationBox =
    "Unable to read test duration input value\r\n\r\nPlease try again.";
constexpr const char* UnreadablePollBox =
    "Unable to read Poll Period input value\r\n\r\nPlease try again.";
constexpr const char* NoZones = "No Thermal Zones available";

std::string OutOfRangeBox(const std::string& value) {
    return "A test duration " + value +
           " is out-of-range\r\n\r\nPlease enter a duration in the range of 1 to 1000 minutes";
}

std::uint32_t Flags(std::uint32_t seconds, std::uint32_t zone, std::uint32_t bits) {
    return seconds << TestDurationShift | zone << ThermalZoneIndexShift | bits;
}

void Click(Dialog& d, int id) {
    d.send({MessageKind::Command, id});
}

// Checks one radio button of a pair and clears the other, as a click on it does.
void Choose(Dialog& d, int on, int off) {
    d.set_check(off, 0);
    d.set_check(on, 1);
}

std::vector<std::string> Items(const Dialog& d, int id) {
    std::vector<std::string> items;
    for (int i = 0; i < d.count(id); ++i) items.push_back(d.item_text(id, i).value_or("?"));
    return items;
}

class PrefsDialogs : public kelvo_test::ComponentTest {
protected:
    PrefsDialogs() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        platform::ui::set_front_end(&front_end_);
        g_ProcessorInfo.TC = 1;
    }
    ~PrefsDialogs() override {
        CloseLogPort();
        EXPECT_THAT(front_end_.unexpected_modals(), IsEmpty());
        ResetSharedState();
        platform::ui::set_front_end(nullptr);
        unsetenv("KELVO_MACHINE");
    }

    // Runs a dialog through its entry; `script` acts on it once it is open and must end it.
    void Run(void (*entry)(), int templ, std::function<void(Dialog&)> script) {
        front_end_.expect_modal(templ, std::move(script));
        entry();
        EXPECT_EQ(front_end_.modals_run().back(), templ);
    }
    void Output(std::function<void(Dialog&)> script) {
        Run(RunOutputPreferences, IDD_OUTPUT_PREFS, std::move(script));
    }
    void Advanced(std::function<void(Dialog&)> script) {
        Run(RunAdvancedPreferencesDialog, IDD_ADVANCED_PREFS, std::move(script));
    }

    // Presses OK and tells whether the dialog closed with it; one that stays open is then
    // cancelled, so that the run ends.
    static bool OkCloses(Dialog& d) {
        Click(d, kIdOk);
        if (d.ended()) return d.result() == kIdOk;
        Click(d, kIdCancel);
        return false;
    }
    // The Advanced Preferences as they open, with the duration and poll period typed in.
    bool AdvancedOk(const std::string& duration, const std::string& poll = "2000") {
        bool closed = false;
        Advanced([&](Dialog& d) {
            d.set_text(IDC_TEST_DURATION, duration);
            d.set_text(IDC_POLL_PERIOD, poll);
            closed = OkCloses(d);
        });
        return closed;
    }

    // The settings as the next start reads them from the registry; none when nothing was saved.
    std::optional<ToolSettings> Stored() {
        ToolSettings s{};
        SetDefaultSettings(&s);
        if (LoadSettings(&s) != 0) return std::nullopt;
        return s;
    }

    platform::ui::HeadlessFrontEnd front_end_;
};

// --- Output Preferences ---

TEST_F(PrefsDialogs, OutputOpensWithThePathsAndFlagsInUse) {
    std::strcpy(g_Settings.OutputFile, "D:\\runs\\Results.txt");
    std::strcpy(g_Settings.LogFile, "D:\\runs\\log.csv");
    g_Settings.OutputFlags = AppendLog | ParallelPortOutput;
    Output([](Dialog& d) {
        EXPECT_EQ(d.title(), "Orvan\xAE Kelvo - Preferences");
        EXPECT_EQ(d.text(IDC_OUTPUT_FILE), "D:\\runs\\Results.txt");
        EXPECT_EQ(d.text(IDC_LOG_FILE), "D:\\runs\\log.csv");
        EXPECT_EQ(d.checked(IDC_APPEND_RESULTS), 0);
        EXPECT_EQ(d.checked(IDC_APPEND_LOG), 1);
        EXPECT_EQ(d.checked(IDC_LOG_TO_PORT), 1);
        Click(d, kIdCancel);
    });
}

TEST_F(PrefsDialogs, OutputOkStoresPathsAndFlagsAndTheNextStartReadsThem) {
    g_Settings.OutputFlags = AppendLog | DebugTrace;
    bool closed = false;
    Output([&](Dialog& d) {
        d.set_text(IDC_OUTPUT_FILE, "E:\\out\\r\xE9sultats.txt");
        d.set_text(IDC_LOG_FILE, "E:\\out\\trace.csv");
        d.set_check(IDC_APPEND_RESULTS, 1);
        d.set_check(IDC_APPEND_LOG, 0);
        closed = OkCloses(d);
    });
    EXPECT_TRUE(closed);
    EXPECT_STREQ(g_Settings.OutputFile, "E:\\out\\r\xE9sultats.txt");
    EXPECT_STREQ(g_Settings.LogFile, "E:\\out\\trace.csv");
    EXPECT_EQ(g_Settings.OutputFlags, AppendResults | DebugTrace)
        << "bits the dialog does not show are kept";
    auto stored = Stored();
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored->OutputFile, g_Settings.OutputFile);
    EXPECT_STREQ(stored->LogFile, g_Settings.LogFile);
    EXPECT_EQ(stored->OutputFlags, g_Settings.OutputFlags);
}

TEST_F(PrefsDialogs, OutputKeepsTheFirst259CharactersOfAPathAndStillReadsItBack) {
    const std::string longest(259, 'p');
    Output([&](Dialog& d) {
        d.set_text(IDC_OUTPUT_FILE, longest + "xyz");
        d.set_text(IDC_LOG_FILE, longest);
        EXPECT_TRUE(OkCloses(d));
    });
    EXPECT_EQ(std::string(g_Settings.OutputFile), longest);
    EXPECT_EQ(std::string(g_Settings.LogFile), longest);
    EXPECT_EQ(g_Settings.OutputFileSize, 260u);
    EXPECT_EQ(g_Settings.LogFileSize, 260u);
    auto stored = Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->OutputFile), longest);
    EXPECT_EQ(std::string(stored->LogFile), longest);
}

TEST_F(PrefsDialogs, OutputCancelChangesNothing) {
    const ToolSettings before = g_Settings;
    Output([](Dialog& d) {
        d.set_text(IDC_OUTPUT_FILE, "Z:\\elsewhere.txt");
        d.set_text(IDC_LOG_FILE, "Z:\\elsewhere.csv");
        d.set_check(IDC_APPEND_RESULTS, 0);
        d.set_check(IDC_LOG_TO_PORT, 1);
        Click(d, kIdCancel);
    });
    EXPECT_EQ(std::memcmp(&before, &g_Settings, sizeof before), 0);
    EXPECT_FALSE(Stored()) << "nothing saved";
    EXPECT_FALSE(LogPortOpen());
}

TEST_F(PrefsDialogs, OutputOpensTheParallelPortWhenCheckedAndClosesItWhenCleared) {
    Output([](Dialog& d) {
        d.set_check(IDC_LOG_TO_PORT, 1);
        EXPECT_TRUE(OkCloses(d));
    });
    EXPECT_TRUE(LogPortOpen());
    EXPECT_TRUE(g_Settings.OutputFlags & ParallelPortOutput);
    EXPECT_TRUE(Stored()->OutputFlags & ParallelPortOutput);

    Output([](Dialog& d) {
        EXPECT_EQ(d.checked(IDC_LOG_TO_PORT), 1);
        d.set_check(IDC_LOG_TO_PORT, 0);
        EXPECT_TRUE(OkCloses(d));
    });
    EXPECT_FALSE(LogPortOpen());
    EXPECT_FALSE(g_Settings.OutputFlags & ParallelPortOutput);
    EXPECT_FALSE(Stored()->OutputFlags & ParallelPortOutput);
}

TEST_F(PrefsDialogs, OutputKeepsTheParallelPortChoiceWhenNoPortOpens) {
    machine_.boot("lpt-unopenable");
    boxes_.expect(
        "Unable to open a parallel port (LPT1, LPT2 or LPT3)\r\n\r\nPlease enable and try again.",
        Answer::Ok);
    Output([](Dialog& d) {
        d.set_check(IDC_LOG_TO_PORT, 1);
        EXPECT_TRUE(OkCloses(d));
    });
    EXPECT_FALSE(LogPortOpen());
    EXPECT_TRUE(g_Settings.OutputFlags & ParallelPortOutput);
    EXPECT_TRUE(Stored()->OutputFlags & ParallelPortOutput);
}

// --- Advanced Preferences: opening ---

TEST_F(PrefsDialogs, AdvancedOpensWithTheModeOptionsAndPollPeriodInUse) {
    g_Settings.TestFlags = Flags(300, 0, DurationInSeconds | RunMaxTest);
    g_Settings.PollPeriod = 750;
    Advanced([](Dialog& d) {
        EXPECT_EQ(d.title(), "KELVO-Advanced Preferences");
        EXPECT_EQ(d.checked(IDC_MODE_MONITOR), 0);
        EXPECT_EQ(d.checked(IDC_MODE_WORKLOAD), 1);
        EXPECT_EQ(d.checked(IDC_POLL_FOR_CHANGES), 0);
        EXPECT_EQ(d.checked(IDC_RUN_MAX_TEST), 1);
        EXPECT_EQ(d.text(IDC_POLL_PERIOD), "750");
        Click(d, kIdCancel);
    });
}

struct DurationShown {
    std::uint32_t seconds;
    bool in_seconds;
    const char* text;
};

TEST_F(PrefsDialogs, AdvancedShowsTheDurationInTheStoredUnit) {
    const DurationShown cases[] = {
        {90, false, "1"},  // whole minutes only
        {90, true, "90"}, {1800, false, "30"}, {60000, false, "1000"}, {59, false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_Settings.TestFlags =
            Flags(c.seconds, 0, MonitorMode | (c.in_seconds ? DurationInSeconds : 0));
        Advanced([&](Dialog& d) {
            EXPECT_EQ(d.checked(IDC_DURATION_SECONDS), c.in_seconds ? 1 : 0);
            EXPECT_EQ(d.checked(IDC_DURATION_MINUTES), c.in_seconds ? 0 : 1);
            EXPECT_EQ(d.text(IDC_TEST_DURATION), c.text);
            EXPECT_EQ(d.checked(IDC_MODE_MONITOR), 1);
            Click(d, kIdCancel);
        });
    }
}

struct ModulationShown {
    std::uint32_t tc;
    bool processor_flag;
    int checked;
    bool enabled;
};

TEST_F(PrefsDialogs, AdvancedOffersProcessorModulationOnlyWithTheProcessorsControl) {
    const ModulationShown cases[] = {
        {1, true, IDC_PROCESSOR_MODULATION, true},
        {1, false, IDC_CHIPSET_MODULATION, true},
        {0, true, IDC_CHIPSET_MODULATION, false},
        {0, false, IDC_CHIPSET_MODULATION, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "TC " << c.tc << " flag " << c.processor_flag);
        g_ProcessorInfo.TC = c.tc;
        g_Settings.TestFlags = Flags(1800, 0, c.processor_flag ? ProcessorClockModulation : 0);
        Advanced([&](Dialog& d) {
            EXPECT_EQ(d.checked(c.checked), 1);
            EXPECT_EQ(d.checked(c.checked == IDC_CHIPSET_MODULATION ? IDC_PROCESSOR_MODULATION
                                                                    : IDC_CHIPSET_MODULATION),
                      0);
            EXPECT_EQ(d.enabled(IDC_CHIPSET_MODULATION), c.enabled);
            EXPECT_EQ(d.enabled(IDC_PROCESSOR_MODULATION), c.enabled);
            Click(d, kIdCancel);
        });
    }
}

TEST_F(PrefsDialogs, AdvancedListsTheZonesReadFromTheMachine) {
    g_Settings.TestFlags = Flags(1800, 1, PollForChanges);
    Advanced([](Dialog& d) {
        // The default machine's two zones, by the instance names its ACPI data block gives.
        EXPECT_THAT(Items(d, IDC_THERMAL_ZONE), ElementsAre("\\_TZ.THRM_0", "\\_TZ.THR2_0"));
        EXPECT_EQ(d.selection(IDC_THERMAL_ZONE), 1);
        EXPECT_EQ(d.text(IDC_THERMAL_ZONE), "\\_TZ.THR2_0")
            << "the edit field shows the entry selected";
        Click(d, kIdCancel);
    });
}

TEST_F(PrefsDialogs, AdvancedOffersNoZoneWhenTheyAreNotRead) {
    // A table left from an earlier read is not what the dialog offers without polling.
    g_ThermalZones[0].ZoneNumber = 1;
    std::strcpy(g_ThermalZones[0].ZoneName, "stale");
    g_Settings.TestFlags = Flags(1800, 3, MonitorMode);
    bool closed = false;
    Advanced([&](Dialog& d) {
        EXPECT_THAT(Items(d, IDC_THERMAL_ZONE), ElementsAre(NoZones));
        EXPECT_EQ(d.selection(IDC_THERMAL_ZONE), 0);
        EXPECT_EQ(d.text(IDC_THERMAL_ZONE), NoZones);
        closed = OkCloses(d);
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(ThermalZoneIndex(g_Settings.TestFlags), 0u);
}

// --- Advanced Preferences: OK ---

TEST_F(PrefsDialogs, AdvancedOkStoresEveryChoiceAndTheNextStartReadsThem) {
    // Bits 12 to 15 are nobody's option here and are kept.
    g_Settings.TestFlags = Flags(1800, 0, 0x3000 | MonitorMode | PollForChanges);
    bool closed = false;
    Advanced([&](Dialog& d) {
        Choose(d, IDC_MODE_WORKLOAD, IDC_MODE_MONITOR);
        d.set_check(IDC_POLL_FOR_CHANGES, 1);
        d.set_check(IDC_RUN_MAX_TEST, 1);
        Choose(d, IDC_DURATION_SECONDS, IDC_DURATION_MINUTES);
        d.set_text(IDC_TEST_DURATION, "45");
        d.set_text(IDC_POLL_PERIOD, "250");
        d.set_selection(IDC_THERMAL_ZONE, 1);
        Choose(d, IDC_PROCESSOR_MODULATION, IDC_CHIPSET_MODULATION);
        closed = OkCloses(d);
    });
    EXPECT_TRUE(closed);
    const std::uint32_t expected = Flags(
        45, 1, 0x3000 | PollForChanges | RunMaxTest | DurationInSeconds | ProcessorClockModulation);
    EXPECT_EQ(g_Settings.TestFlags, expected);
    EXPECT_EQ(g_Settings.PollPeriod, 250u);
    auto stored = Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->TestFlags, expected);
    EXPECT_EQ(stored->PollPeriod, 250u);
}

TEST_F(PrefsDialogs, AdvancedOkClearsTheOptionsThatAreUnchecked) {
    g_Settings.TestFlags =
        Flags(120, 0, MonitorMode | PollForChanges | RunMaxTest | ProcessorClockModulation);
    Advanced([](Dialog& d) {
        d.set_check(IDC_POLL_FOR_CHANGES, 0);
        d.set_check(IDC_RUN_MAX_TEST, 0);
        Choose(d, IDC_CHIPSET_MODULATION, IDC_PROCESSOR_MODULATION);
        EXPECT_TRUE(OkCloses(d));
    });
    EXPECT_EQ(g_Settings.TestFlags, Flags(120, 0, MonitorMode));
}

TEST_F(PrefsDialogs, AdvancedCancelChangesNothing) {
    g_Settings.TestFlags = Flags(1800, 0, MonitorMode | PollForChanges);
    const ToolSettings before = g_Settings;
    Advanced([](Dialog& d) {
        Choose(d, IDC_MODE_WORKLOAD, IDC_MODE_MONITOR);
        d.set_text(IDC_TEST_DURATION, "7");
        d.set_text(IDC_POLL_PERIOD, "10");
        Click(d, kIdCancel);
    });
    EXPECT_EQ(std::memcmp(&before, &g_Settings, sizeof before), 0);
    EXPECT_FALSE(Stored()) << "nothing saved";
}

struct DurationCase {
    const char* typed;
    bool in_seconds;
    std::vector<std::string> boxes;
    std::uint32_t seconds;  // stored afterwards
};

TEST_F(PrefsDialogs, AdvancedAcceptsDurationsFromOneToAThousandInEitherUnit) {
    const std::uint32_t unchanged = 1800;
    const DurationCase cases[] = {
        {"1000", false, {}, 60000},  // the largest: 16 bits hold it
        {"1000", true, {}, 1000},
        {"1", false, {}, 60},
        {"1", true, {}, 1},
        {"1001", false, {OutOfRangeBox("1001")}, unchanged},
        {"1001", true, {OutOfRangeBox("1001")}, unchanged},
        {"0", false, {OutOfRangeBox("0")}, unchanged},
        {"", false, {UnreadableDurationBox, OutOfRangeBox("0")}, unchanged},
        {"3000000000", false, {OutOfRangeBox("3000000000")}, unchanged},
        {"4294967296",
         true,
         {UnreadableDurationBox, OutOfRangeBox("0")},
         unchanged},  // beyond 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "'" << c.typed << "' " << (c.in_seconds ? "seconds" : "minutes"));
        ResetSettingsState();
        SetDefaultSettings(&g_Settings);
        ASSERT_EQ(TestDurationSeconds(g_Settings.TestFlags), unchanged);
        for (const auto& text : c.boxes) boxes_.expect(text, Answer::Ok);
        bool closed = false;
        Advanced([&](Dialog& d) {
            c.in_seconds ? Choose(d, IDC_DURATION_SECONDS, IDC_DURATION_MINUTES)
                         : Choose(d, IDC_DURATION_MINUTES, IDC_DURATION_SECONDS);
            d.set_text(IDC_TEST_DURATION, c.typed);
            closed = OkCloses(d);
        });
        EXPECT_EQ(closed, c.boxes.empty());
        EXPECT_EQ(TestDurationSeconds(g_Settings.TestFlags), c.seconds);
        EXPECT_EQ(bool(g_Settings.TestFlags & DurationInSeconds), c.in_seconds)
            << "the unit is taken even so";
        auto stored = Stored();
        EXPECT_EQ(stored.has_value(), c.boxes.empty()) << "saved only when valid";
        if (stored) {
            EXPECT_EQ(stored->TestFlags, g_Settings.TestFlags);
        }
        platform::registry::delete_key(platform::registry::Root::CurrentUser,
                                       "Software\\Orvan\\Kelvo");
    }
}

TEST_F(PrefsDialogs, AdvancedBoxesAreTheToolsOwnedByTheMainWindow) {
    boxes_.expect(OutOfRangeBox("1001"), Answer::Ok);
    EXPECT_FALSE(AdvancedOk("1001"));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Orvan\xAE Kelvo");
    EXPECT_TRUE(boxes_.shown()[0].owned_by_main_window);
    EXPECT_EQ(boxes_.shown()[0].buttons, platform::ui::Buttons::Ok);
}

TEST_F(PrefsDialogs, AdvancedTakesTheChoicesAtOnceEvenWhenItStaysOpen) {
    g_Settings.TestFlags = Flags(1800, 0, MonitorMode);
    boxes_.expect(OutOfRangeBox("5000"), Answer::Ok);
    Advanced([](Dialog& d) {
        Choose(d, IDC_MODE_WORKLOAD, IDC_MODE_MONITOR);
        d.set_check(IDC_RUN_MAX_TEST, 1);
        d.set_text(IDC_TEST_DURATION, "5000");
        d.set_text(IDC_POLL_PERIOD, "40");
        Click(d, kIdOk);
        EXPECT_FALSE(d.ended());
        Click(d, kIdCancel);  // does not take them back
    });
    EXPECT_EQ(g_Settings.TestFlags, Flags(1800, 0, RunMaxTest));
    EXPECT_EQ(g_Settings.PollPeriod, 40u);
    EXPECT_FALSE(Stored());
}

TEST_F(PrefsDialogs, AdvancedAcceptsAPollPeriodOfZero) {
    EXPECT_TRUE(AdvancedOk("30", "0"));
    EXPECT_EQ(g_Settings.PollPeriod, 0u);
    ASSERT_TRUE(Stored());
    EXPECT_EQ(Stored()->PollPeriod, 0u);
}

TEST_F(PrefsDialogs, AdvancedStaysOpenWithAnUnreadablePollPeriod) {
    const char* unreadable[] = {"", "4294967296"};
    for (const char* poll : unreadable) {
        SCOPED_TRACE(poll);
        g_Settings.PollPeriod = 2000;
        g_Settings.TestFlags = Flags(1800, 0, MonitorMode);
        boxes_.expect(UnreadablePollBox, Answer::Ok);
        EXPECT_FALSE(AdvancedOk("20", poll));
        EXPECT_EQ(g_Settings.PollPeriod, 2000u);
        EXPECT_EQ(TestDurationSeconds(g_Settings.TestFlags), 1200u)
            << "the duration before it is taken";
        EXPECT_FALSE(Stored());
    }
}

TEST_F(PrefsDialogs, AdvancedReportsAnInvalidDurationBeforeAnUnreadablePollPeriod) {
    boxes_.expect(UnreadableDurationBox, Answer::Ok);
    boxes_.expect(OutOfRangeBox("0"), Answer::Ok);
    boxes_.expect(UnreadablePollBox, Answer::Ok);
    EXPECT_FALSE(AdvancedOk("", ""));
    EXPECT_FALSE(Stored());
}

TEST_F(PrefsDialogs, AdvancedStoresZoneZeroWhenTheStoredZoneIsGone) {
    g_Settings.TestFlags = Flags(1800, 5, PollForChanges);  // the machine has two zones
    boxes_.expect(ZoneBox, Answer::Ok);
    bool closed = false;
    Advanced([&](Dialog& d) {
        EXPECT_EQ(d.count(IDC_THERMAL_ZONE), 2);
        EXPECT_EQ(d.selection(IDC_THERMAL_ZONE), -1);
        EXPECT_EQ(d.text(IDC_THERMAL_ZONE), "");
        closed = OkCloses(d);
    });
    EXPECT_TRUE(closed) << "the zone alone does not keep it open";
    EXPECT_EQ(ThermalZoneIndex(g_Settings.TestFlags), 0u);
    EXPECT_EQ(g_Settings.TestFlags, Flags(1800, 0, PollForChanges));
    ASSERT_TRUE(Stored());
    EXPECT_EQ(Stored()->TestFlags, g_Settings.TestFlags);
}

TEST_F(PrefsDialogs, AdvancedStoresTheZoneChosen) {
    g_Settings.TestFlags = Flags(1800, 0, PollForChanges);
    Advanced([](Dialog& d) {
        EXPECT_EQ(d.selection(IDC_THERMAL_ZONE), 0);
        d.set_selection(IDC_THERMAL_ZONE, 1);
        EXPECT_TRUE(OkCloses(d));
    });
    EXPECT_EQ(ThermalZoneIndex(g_Settings.TestFlags), 1u);
    EXPECT_EQ(ThermalZoneIndex(Stored()->TestFlags), 1u);
}

}  // namespace
