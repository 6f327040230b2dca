// The OSPM Settings dialog, run through its entry on the headless front-end against the
// simulated machine's power policies: what it shows, what Apply and OK write to the OS and
// report, what keeps a value from being applied, and what Windows 2000 is offered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ospm/ospm_settings.h"
#include "ospm/ospm_settings_dlg.h"
#include "ospm/ospm_state.h"
#include "platform/sim/controls.h"
#include "platform/sim/profile.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "support/component_fixture.h"

namespace {

using platform::ui::Answer;
using platform::ui::Dialog;
using platform::ui::kIdCancel;
using platform::ui::kIdOk;
using platform::ui::kScClose;
using platform::ui::Message;
using platform::ui::MessageKind;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;

constexpr std::uint32_t WindowsXp = 16;
constexpr std::uint32_t Windows2000 = 8;

constexpr const char* FanUnreadable =
    "Unable to read Fan Throttle Toleranace input\r\n\r\nPlease try again.";
constexpr const char* FanInvalid =
    "Fan Throttle Toleranace input invalid\r\nValid range: 0 - 100\r\nPlease try again.";
constexpr const char* ForcedUnreadable =
    "Unable to read Forced Throttle input\r\n\r\nPlease try again.";
constexpr const char* ForcedInvalid =
    "Forced Throttle input invalid\r\nValid range: 0 - 100\r\nPlease try again.";
constexpr const char* DynamicUnreadable =
    "Unable to read Dynamic Throttle input\r\n\r\nPlease try again.";
constexpr const char* ReportHeader = "=== OSPM Settings:";

// The default machine with the AC policy's throttle settings set apart from the maximum ones.
constexpr const char* DefaultPower = "[power]\nsource = \"ac\"\n";
constexpr const char* ThrottledAc = R"(
[power.ac]
fan_throttle_tolerance = 75
forced_throttle = 60
min_throttle = 25
dynamic_throttle = 1
)";

void Click(Dialog& d, int id) {
    d.send({MessageKind::Command, id});
}

std::vector<std::string> Items(const Dialog& d, int id) {
    std::vector<std::string> items;
    for (int i = 0; i < d.count(id); ++i) items.push_back(d.item_text(id, i).value_or("?"));
    return items;
}

// The three settings the dialog changes, as the OS holds them.
struct Throttles {
    std::uint32_t fan, forced, dynamic;
    bool operator==(const Throttles&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Throttles& t) {
    return out << "fan " << t.fan << " forced " << t.forced << " dynamic " << t.dynamic;
}

class OspmDialog : public kelvo_test::ComponentTest {
protected:
    OspmDialog() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        platform::ui::set_front_end(&front_end_);
        g_OsCode = WindowsXp;
        CaptureOspmConfigurations();
    }
    ~OspmDialog() override {
        EXPECT_THAT(front_end_.unexpected_modals(), IsEmpty());
        ResetSharedState();
        platform::ui::set_front_end(nullptr);
        unsetenv("KELVO_MACHINE");
    }

    // The default machine with its [power] section replaced and `extra` profile text after its
    // own, as the tool starts on it.
    void Boot(const std::string& extra, const std::string& power = DefaultPower) {
        auto loaded = platform::sim::load_profile(platform::sim::kDefaultProfile);
        ASSERT_TRUE(loaded.profile) << loaded.error;
        std::string text = loaded.profile->source;
        std::size_t at = text.find(DefaultPower);
        ASSERT_NE(at, std::string::npos);
        machine_.boot_text(text.replace(at, std::strlen(DefaultPower), power) + extra);
        CaptureOspmConfigurations();
    }

    // Runs the dialog through its entry; `script` acts on it once it is open and must end it.
    void Open(std::function<void(Dialog&)> script) {
        front_end_.expect_modal(IDD_OSPM_SETTINGS, std::move(script));
        RunOspmSettingsDialog();
        EXPECT_EQ(front_end_.modals_run().back(), IDD_OSPM_SETTINGS);
    }

    // What the OS holds now, read with the code the tool runs under.
    static OspmSettings Os() {
        OspmSettings r{};
        ReadOspmSettings(&r);
        return r;
    }
    static Throttles OsThrottles() {
        OspmSettings r = Os();
        return {r.FanThrottleTolerance, r.ForcedThrottle, r.DynamicThrottle};
    }
    // Writes the three settings as another program would, behind the dialog's back.
    static void SetOs(const Throttles& t) {
        OspmSettings r = Os();
        r.FanThrottleTolerance = static_cast<std::uint8_t>(t.fan);
        r.ForcedThrottle = static_cast<std::uint8_t>(t.forced);
        r.DynamicThrottle = static_cast<std::uint8_t>(t.dynamic);
        ASSERT_EQ(ApplyOspmSettings(&r), 1);
    }

    // The results pane's lines from the last report on; none when nothing was reported.
    std::vector<std::string> LastReport() {
        std::vector<std::string> lines = pane();
        auto it = std::find(lines.rbegin(), lines.rend(), ReportHeader);
        if (it == lines.rend()) return {};
        return {std::prev(it.base()), lines.end()};
    }

    // Types the two percentages and applies them; tells whether the dialog stayed open.
    bool Apply(const std::string& fan, const std::string& forced) {
        bool open = false;
        Open([&](Dialog& d) {
            d.set_text(IDC_FAN_THROTTLE_TOLERANCE, fan);
            d.set_text(IDC_FORCED_THROTTLE, forced);
            Click(d, IDC_APPLY);
            open = !d.ended();
            Click(d, kIdCancel);
        });
        return open;
    }

    platform::ui::HeadlessFrontEnd front_end_;
};

// --- Opening ---

// A machine and every field the dialog shows on it.
struct Opening {
    const char* machine;
    const char* power;  // the default machine's [power] section
    const char* extra;  // profile text after its own
    const char* fan;
    const char* forced;
    int dynamic;
    const char* min;
    const char* source;
    const char* optimize;
    const char* cooling;
    const char* limit;
    const char* idle;
};

TEST_F(OspmDialog, OpensWithEveryFieldFromTheOsSettings) {
    const Opening cases[] = {
        // A constant dynamic throttle holds the processors at half their top point.
        {"throttled on AC", DefaultPower, ThrottledAc, "75", "60", 1, "25", "AC", "FALSE", "Active",
         "1000 MHz", "C2"},
        {"on battery, passive cooling",
         "[power]\nsource = \"battery\"\ncooling_mode = \"passive\"\n",
         "[power.dc]\nfan_throttle_tolerance = 40\nforced_throttle = 90\nmin_throttle = 10\ndynamic_throttle = 2\n"
         "[thermal]\nidle_cstate = 3\n",
         "40", "90", 2, "10", "Battery", "TRUE", "Passive", "1500 MHz", "C3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Boot(c.extra, c.power);
        Open([&](Dialog& d) {
            EXPECT_EQ(d.title(), "KELVO-OSPM Settings/Config");
            EXPECT_EQ(d.text(IDC_FAN_THROTTLE_TOLERANCE), c.fan);
            EXPECT_EQ(d.text(IDC_FORCED_THROTTLE), c.forced);
            EXPECT_THAT(Items(d, IDC_DYNAMIC_THROTTLE),
                        ElementsAre("None", "Constant", "Degrade", "Adaptive"));
            EXPECT_EQ(d.selection(IDC_DYNAMIC_THROTTLE), c.dynamic);
            EXPECT_EQ(d.text(IDC_OPTIMIZE_FOR_POWER), c.optimize);
            EXPECT_EQ(d.text(IDC_COOLING_MODE), c.cooling);
            EXPECT_EQ(d.text(IDC_THERMAL_CONTROL), "TRUE");
            EXPECT_EQ(d.text(IDC_PROCESSOR_THROTTLE), "TRUE");
            EXPECT_EQ(d.text(IDC_MIN_THROTTLE), c.min);
            EXPECT_EQ(d.text(IDC_POWER_SOURCE), c.source);
            EXPECT_EQ(d.text(IDC_OSPM_MAX_FREQUENCY), "2000 MHz");
            EXPECT_EQ(d.text(IDC_MHZ_LIMIT), c.limit);
            EXPECT_EQ(d.text(IDC_MAX_IDLE_STATE), c.idle);
            for (int id :
                 {IDC_FAN_THROTTLE_TOLERANCE, IDC_FORCED_THROTTLE, IDC_DYNAMIC_THROTTLE,
                  IDC_SELECT_DEFAULT_CONFIG, IDC_SELECT_MAX_CONFIG, IDC_APPLY, kIdOk, kIdCancel})
                EXPECT_TRUE(d.enabled(id)) << id;
            Click(d, kIdCancel);
        });
    }
}

TEST_F(OspmDialog, EachOpeningReadsTheOsAgain) {
    Open([](Dialog& d) {
        d.set_text(IDC_FAN_THROTTLE_TOLERANCE, "55");
        Click(d, kIdCancel);
    });
    SetOs({30, 45, 0});
    Open([](Dialog& d) {
        EXPECT_EQ(d.text(IDC_FAN_THROTTLE_TOLERANCE), "30");
        EXPECT_EQ(d.text(IDC_FORCED_THROTTLE), "45");
        EXPECT_EQ(d.selection(IDC_DYNAMIC_THROTTLE), 0);
        Click(d, kIdCancel);
    });
}

// --- Windows 2000 ---

TEST_F(OspmDialog, OtherSystemsOfferNothingToChange) {
    Boot(ThrottledAc);
    g_OsCode = Windows2000;
    Open([](Dialog& d) {
        EXPECT_THAT(Items(d, IDC_DYNAMIC_THROTTLE), ElementsAre("N/A"));
        EXPECT_EQ(d.selection(IDC_DYNAMIC_THROTTLE), 0);
        EXPECT_EQ(d.text(IDC_FAN_THROTTLE_TOLERANCE), "75") << "shown even so";
        EXPECT_EQ(d.text(IDC_FORCED_THROTTLE), "60");
        for (int id : {IDC_FAN_THROTTLE_TOLERANCE, IDC_FORCED_THROTTLE, IDC_DYNAMIC_THROTTLE,
                       IDC_SELECT_DEFAULT_CONFIG, IDC_SELECT_MAX_CONFIG})
            EXPECT_FALSE(d.enabled(id)) << id;
        for (int id : {IDC_APPLY, kIdOk, kIdCancel}) EXPECT_TRUE(d.enabled(id)) << id;
        Click(d, kIdCancel);
    });
}

TEST_F(OspmDialog, OtherSystemsApplyTheSettingsShownAndLeaveTheDynamicThrottleAlone) {
    Boot(ThrottledAc);
    g_OsCode = Windows2000;
    bool open = false;
    Open([&](Dialog& d) {
        SetOs({30, 45, 0});  // changed behind the dialog's back: Apply puts back what it shows
        Click(d, IDC_APPLY);
        open = !d.ended();
        Click(d, kIdCancel);
    });
    EXPECT_TRUE(open);
    EXPECT_THAT(LastReport(), IsSupersetOf({"FanThrottleTolerance: 75", "ForcedThrottle: 60",
                                            "DynamicThrottle: [Unknown]"}));
    g_OsCode = WindowsXp;  // to read the processor policy's dynamic throttle back
    EXPECT_EQ(OsThrottles(), (Throttles{75, 60, 1}));
}

// --- Apply and OK ---

TEST_F(OspmDialog, ApplyWritesTheTypedSettingsReportsThemAndStaysOpen) {
    Boot(ThrottledAc);
    bool open = false;
    Open([&](Dialog& d) {
        d.set_text(IDC_FAN_THROTTLE_TOLERANCE, "20");
        d.set_text(IDC_FORCED_THROTTLE, "85");
        d.set_selection(IDC_DYNAMIC_THROTTLE, 2);
        Click(d, IDC_APPLY);
        open = !d.ended();
        EXPECT_EQ(OsThrottles(), (Throttles{20, 85, 2})) << "applied while the dialog is open";
        Click(d, kIdCancel);  // does not take them back
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(OsThrottles(), (Throttles{20, 85, 2}));
    EXPECT_THAT(LastReport(),
                IsSupersetOf({"FanThrottleTolerance: 20", "ForcedThrottle: 85", "MinThrottle: 25",
                              "AcOnLine: 1", "DynamicThrottle: Degrade"}));
}

struct Accepted {
    const char* typed;
    std::uint32_t value;
};

TEST_F(OspmDialog, AcceptsPercentagesFromZeroToAHundred) {
    const Accepted cases[] = {
        {"0", 0},     {"100", 100}, {"7", 7}, {"  64", 64},  // leading blanks
        {"33%", 33},  // the digits up to the first other character
        {"0042", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetOs({50, 50, 3});
        EXPECT_TRUE(Apply(c.typed, "90"));
        EXPECT_EQ(OsThrottles(), (Throttles{c.value, 90, 3}));
        EXPECT_TRUE(Apply("90", c.typed));
        EXPECT_EQ(OsThrottles(), (Throttles{90, c.value, 3}));
    }
}

struct Refused {
    const char* fan;
    const char* forced;
    const char* box;
};

TEST_F(OspmDialog, ARefusedValueAppliesNothingAndKeepsTheDialogOpen) {
    const Refused cases[] = {
        {"101", "50", FanInvalid},
        {"4294967295", "50", FanInvalid},
        {"abc", "50", FanUnreadable},
        {"", "50", FanUnreadable},
        {"-1", "50", FanUnreadable},
        {"4294967296", "50", FanUnreadable},  // beyond 32 bits
        {"50", "101", ForcedInvalid},
        {"50", "x1", ForcedUnreadable},
        {"50", "", ForcedUnreadable},
        {"101", "abc", FanInvalid},  // the first refusal stops the rest
        {"", "", FanUnreadable},
    };
    Boot(ThrottledAc);
    const Throttles before{75, 60, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.fan << "' '" << c.forced << "'");
        boxes_.expect(c.box, Answer::Ok);
        EXPECT_TRUE(Apply(c.fan, c.forced));
        EXPECT_EQ(OsThrottles(), before);
        EXPECT_THAT(pane(), Not(Contains(ReportHeader))) << "nothing reported";
    }
    EXPECT_EQ(boxes_.shown().size(), std::size(cases)) << "one box each";
}

TEST_F(OspmDialog, NoDynamicThrottleChosenAppliesNothing) {
    Boot(ThrottledAc);
    boxes_.expect(DynamicUnreadable, Answer::Ok);
    bool open = false;
    Open([&](Dialog& d) {
        d.set_text(IDC_FAN_THROTTLE_TOLERANCE, "10");
        d.set_text(IDC_FORCED_THROTTLE, "20");
        d.set_selection(IDC_DYNAMIC_THROTTLE, -1);
        Click(d, IDC_APPLY);
        open = !d.ended();
        Click(d, kIdCancel);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(OsThrottles(), (Throttles{75, 60, 1}));
    EXPECT_THAT(pane(), Not(Contains(ReportHeader)));
}

TEST_F(OspmDialog, BoxesAreTheToolsOwnedByTheMainWindow) {
    boxes_.expect(FanInvalid, Answer::Ok);
    Apply("250", "50");
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Orvan\xAE Kelvo");
    EXPECT_TRUE(boxes_.shown()[0].owned_by_main_window);
    EXPECT_EQ(boxes_.shown()[0].buttons, platform::ui::Buttons::Ok);
}

TEST_F(OspmDialog, OkAppliesAndCloses) {
    Boot(ThrottledAc);
    Open([](Dialog& d) {
        d.set_text(IDC_FAN_THROTTLE_TOLERANCE, "35");
        d.set_text(IDC_FORCED_THROTTLE, "70");
        d.set_selection(IDC_DYNAMIC_THROTTLE, 3);
        Click(d, kIdOk);
        EXPECT_TRUE(d.ended());
        EXPECT_EQ(d.result(), kIdOk);
    });
    EXPECT_EQ(OsThrottles(), (Throttles{35, 70, 3}));
    EXPECT_THAT(LastReport(), IsSupersetOf({"FanThrottleTolerance: 35", "ForcedThrottle: 70",
                                            "DynamicThrottle: Adaptive"}));
}

TEST_F(OspmDialog, OkClosesFirstAndEvenWhenAValueIsRefused) {
    Boot(ThrottledAc);
    boxes_.expect(ForcedInvalid, Answer::Ok);
    const Dialog* open = nullptr;
    bool ended_at_box = false;
    platform::ui::MessageBoxHandler scripted;
    scripted = platform::ui::set_message_box_handler([&](const platform::ui::MessageBoxRequest& r) {
        ended_at_box = open && open->ended();
        return scripted(r);
    });
    Open([&](Dialog& d) {
        open = &d;
        d.set_text(IDC_FAN_THROTTLE_TOLERANCE, "35");
        d.set_text(IDC_FORCED_THROTTLE, "180");
        Click(d, kIdOk);
        EXPECT_TRUE(d.ended());
        EXPECT_EQ(d.result(), kIdOk);
    });
    platform::ui::set_message_box_handler(scripted);
    EXPECT_TRUE(ended_at_box) << "the box comes after the dialog has ended";
    EXPECT_EQ(OsThrottles(), (Throttles{75, 60, 1}));
    EXPECT_THAT(pane(), Not(Contains(ReportHeader)));
}

// --- The two configurations ---

TEST_F(OspmDialog, MaxConfigurationThenOkRemovesTheOsThrottling) {
    Boot(ThrottledAc);
    Open([](Dialog& d) {
        Click(d, IDC_SELECT_MAX_CONFIG);
        EXPECT_EQ(d.text(IDC_FAN_THROTTLE_TOLERANCE), "100");
        EXPECT_EQ(d.text(IDC_FORCED_THROTTLE), "100");
        EXPECT_EQ(d.selection(IDC_DYNAMIC_THROTTLE), 0);
        EXPECT_EQ(OsThrottles(), (Throttles{75, 60, 1})) << "choosing applies nothing";
        Click(d, kIdOk);
    });
    EXPECT_EQ(OsThrottles(), (Throttles{100, 100, 0}));
    EXPECT_THAT(LastReport(), IsSupersetOf({"FanThrottleTolerance: 100", "ForcedThrottle: 100",
                                            "DynamicThrottle: None"}));
}

TEST_F(OspmDialog, DefaultConfigurationRefillsWhatTheToolStartedWithAndAppliesNothing) {
    Boot(ThrottledAc);  // captured as the default configuration
    SetOs({30, 45, 0});
    Open([](Dialog& d) {
        EXPECT_EQ(d.text(IDC_FAN_THROTTLE_TOLERANCE), "30");
        d.set_text(IDC_FORCED_THROTTLE, "12");
        Click(d, IDC_SELECT_DEFAULT_CONFIG);
        EXPECT_EQ(d.text(IDC_FAN_THROTTLE_TOLERANCE), "75");
        EXPECT_EQ(d.text(IDC_FORCED_THROTTLE), "60");
        EXPECT_THAT(Items(d, IDC_DYNAMIC_THROTTLE),
                    ElementsAre("None", "Constant", "Degrade", "Adaptive"));
        EXPECT_EQ(d.selection(IDC_DYNAMIC_THROTTLE), 1);
        EXPECT_EQ(d.text(IDC_MIN_THROTTLE), "25");
        EXPECT_EQ(d.text(IDC_POWER_SOURCE), "AC");
        Click(d, kIdCancel);
    });
    EXPECT_EQ(OsThrottles(), (Throttles{30, 45, 0}));
    EXPECT_THAT(pane(), Not(Contains(ReportHeader)));
}

TEST_F(OspmDialog, DefaultConfigurationThenApplyRestoresIt) {
    Boot(ThrottledAc);
    SetOs({30, 45, 0});
    Open([](Dialog& d) {
        Click(d, IDC_SELECT_MAX_CONFIG);
        Click(d, IDC_SELECT_DEFAULT_CONFIG);
        Click(d, IDC_APPLY);
        Click(d, kIdCancel);
    });
    EXPECT_EQ(OsThrottles(), (Throttles{75, 60, 1}));
}

// --- Closing without applying ---

struct Closing {
    const char* how;
    Message message;
};

TEST_F(OspmDialog, CancelAndCloseApplyNothing) {
    const Closing cases[] = {
        {"Cancel", {MessageKind::Command, kIdCancel}},
        {"close", {MessageKind::SysCommand, 0, kScClose}},
    };
    Boot(ThrottledAc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Open([&](Dialog& d) {
            d.set_text(IDC_FAN_THROTTLE_TOLERANCE, "5");
            d.set_text(IDC_FORCED_THROTTLE, "5");
            d.set_selection(IDC_DYNAMIC_THROTTLE, 0);
            d.send(c.message);
            EXPECT_TRUE(d.ended());
            EXPECT_EQ(d.result(), kIdCancel);
        });
        EXPECT_EQ(OsThrottles(), (Throttles{75, 60, 1}));
        EXPECT_THAT(pane(), Not(Contains(ReportHeader)));
    }
}

// --- What the OS does with it ---

TEST_F(OspmDialog, AForcedThrottleAppliedLowersTheFrequencyLimit) {
    const std::uint32_t max = Os().MaxMhz;
    ASSERT_EQ(Os().MhzLimit, max);
    EXPECT_TRUE(Apply("100", "50"));
    EXPECT_EQ(Os().MhzLimit, max / 2);
    Open([&](Dialog& d) {
        EXPECT_EQ(d.text(IDC_MHZ_LIMIT), std::to_string(max / 2) + " MHz");
        Click(d, kIdCancel);
    });
}

}  // namespace
