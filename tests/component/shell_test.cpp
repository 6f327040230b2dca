// The shell of the tool on the headless front-end: start-up order and its abandon paths, the
// teardown, the ways of closing the window, the routing table, colouring, About and help.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "app/about_dlg.h"
#include "app/help_file.h"
#include "app/main_dlg.h"
#include "app/monitor_app.h"
#include "ospm/ospm_settings.h"
#include "ospm/ospm_state.h"
#include "platform/registry.h"
#include "platform/version_info.h"
#include "res/resource_ids.h"
#include "runs/runs_state.h"
#include "sensing/sensing_state.h"
#include "shared/settings.h"
#include "support/host_drive.h"
#include "support/shell_fixture.h"
#include "support/until.h"

// The About box reads the running executable's version: this test program's.
PLATFORM_VERSION_INFO(
    "\\VarFileInfo\\Translation=040904b0\n"
    "\\StringFileInfo\\040904b0\\FileVersion=2, 5, 2006, 427\n");

namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::vector<std::string> kStartup = {"IsUserAnAdmin",
                                           "SetupSupportDriver",
                                           "QueryDriverVersion",
                                           "PerformProcessorCheck",
                                           "SelectWorkloadProgram",
                                           "ProcessorApiLoaded",
                                           "InitPollexPointers",
                                           "GetProcessorCount",
                                           "ProcessorIsMobile",
                                           "BurnixInit",
                                           "BuildWorkloadLevelTable",
                                           "SavrinModel",
                                           "ReportToolVersion",
                                           "ReportProcessorName",
                                           "ReportOsVersion",
                                           "EnumerateClockModulation",
                                           "ReportDriverVersion",
                                           "ReportPowerSource",
                                           "CaptureOspmConfigurations",
                                           "DefaultMaxFrequency",
                                           "DetermineTjMax",
                                           "ShowInitialReadings",
                                           "SetupTestProgress",
                                           "UpdateStartButtonLabel",
                                           "ThrottleDialogProc"};
const std::vector<std::string> kTeardown = {"StopWorkerThreads",        "BurnixStopBound",
                                            "BurnixExitBound",          "CloseLogPort",
                                            "ApplyDefaultOspmSettings", "ReleaseProcessorApi",
                                            "ReleaseSupportDriver",     "ReleaseMonitorZoneBuffer"};

void SetSetting(const char* name, std::uint32_t value) {
    auto key = reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo");
    ASSERT_TRUE(key);
    ASSERT_TRUE(reg::set_value(
        *key, name, reg::kDword,
        {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}));
}

class Shell : public kelvo_test::ShellTest {
protected:
    // Runs the main window until the posted actions close it; returns the modal result.
    int Run(std::vector<std::function<void(CMainDlg&)>> actions) {
        dialog_ = std::make_unique<CMainDlg>();
        for (auto& action : actions) front_end_.post([this, action] { action(*dialog_); });
        return front_end_.run_modal(*dialog_);
    }
    static void Exit(CMainDlg& d) { d.send({ui::MessageKind::Command, ID_FILE_EXIT}); }

    // The teardown's calls into the workload entry set have a test of their own.
    std::vector<std::string> WithoutWorkloadCalls(std::vector<std::string> calls) {
        return Without(Without(std::move(calls), "BurnixStop"), "BurnixExit");
    }
    std::vector<std::string> Without(std::vector<std::string> calls, const std::string& name) {
        std::erase(calls, name);
        return calls;
    }

    std::unique_ptr<CMainDlg> dialog_;
};

TEST_F(Shell, StartUpCallsThePartsInOrderAndTheMonitorStartsWithTheWindow) {
    Tool().DefaultMaxFrequency = [] { return 2000u; };
    Record();
    std::vector<std::string> seen_before_exit;
    EXPECT_EQ(Run({[&](CMainDlg& d) {
                  seen_before_exit = calls_;
                  Exit(d);
              }}),
              ui::kIdOk);
    auto expected = kStartup;
    expected.push_back("StartStopRun");
    EXPECT_EQ(seen_before_exit, expected);
    expected.push_back("StartStopRun");  // Exit stops the running monitor first
    expected.insert(expected.end(), kTeardown.begin(), kTeardown.end());
    EXPECT_EQ(WithoutWorkloadCalls(calls_), expected);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "BurnixStop"), 2) << "one per processor";
    EXPECT_FALSE(front_end_.quit_posted());

    auto& d = *dialog_;
    EXPECT_EQ(g_ProcessorCount, 2u);  // from the processor API library
    EXPECT_EQ(d.title(), "Orvan® Kelvo");
    EXPECT_EQ(d.text(IDC_MAX_FREQUENCY), "2000 Mhz");
    // The modulation state of each processor: read at its enumeration, and again by the refresh.
    const std::string modulation0 =
        "On Demand Clock Modulation [Processor 0] : Chipset: 0-0  Processor: 0-0";
    const std::string modulation1 =
        "On Demand Clock Modulation [Processor 1] : Chipset: 0-0  Processor: 0-0";
    EXPECT_THAT(
        d.ResultsList()->lines_from(0),
        ElementsAre("Orvan\xAE Kelvo: v 2.05.2006.0420", "Processor: Savrin\xAE M Processor (6EXh)",
                    "Microsoft Windows XP Professional Service Pack 2 ",
                    "OS version: 5.1.2600 (Build 2600)", modulation0, modulation1,
                    "Driver Version: v2.5", "Power Source: AC",
                    "Workload library returns Context: 0x1", "Polling Period: 2000 mSec.",
                    modulation0, modulation1));
    EXPECT_EQ(d.text(IDC_PROCESSOR_NAME), "Savrin M");  // the default notebook's 6E8
    EXPECT_EQ(d.text(IDC_CPUID_MODEL), "6EXh");
    std::vector<std::string> menus;
    for (const auto& m : d.menu_bar()) menus.push_back(m.text);
    EXPECT_THAT(menus, ElementsAre("&File", "&Options", "&Help"));
    auto system = d.system_menu_extra();
    ASSERT_EQ(system.size(), 2u);
    EXPECT_TRUE(system[0].separator);
    EXPECT_EQ(system[1].text, "&About KELVO...");
    EXPECT_EQ(system[1].id, 16);
    EXPECT_EQ(d.control(IDC_RESULTS)->horizontal_extent, 1024);
    for (int id : {IDC_CPU0_FREQ, IDC_CPU1_FREQ, IDC_CPU0_TEMP, IDC_CPU1_TEMP}) {
        auto font = d.control(id)->font;
        ASSERT_TRUE(font) << id;
        EXPECT_EQ(font->face, "Arial");
        EXPECT_EQ(font->height, 40);
        EXPECT_EQ(font->width, 12);
        EXPECT_EQ(font->weight, 700);
    }
}

TEST_F(Shell, TheToolsPointerToItsMainWindowGoesWithTheWindow) {
    Run({Exit});
    EXPECT_EQ(g_MainDlg, dialog_.get()) << "set by the start-up";
    dialog_.reset();
    EXPECT_EQ(g_MainDlg, nullptr)
        << "a task posted late finds no window instead of a destroyed one";
}

TEST_F(Shell, TheWorkloadContextAndThePollPeriodAreReported) {
    SetSetting("PollPeriod", 500);
    Tool().ProcessorIsMobile = [] { return true; };
    Tool().BurnixInit = [](std::uint32_t* context) {
        EXPECT_EQ(*context, 1u);
        *context = 0x21;
        return 0u;
    };
    Run({Exit});
    auto lines = dialog_->ResultsList()->lines_from(0);
    auto context = std::find(lines.begin(), lines.end(), "Workload library returns Context: 0x21");
    ASSERT_NE(context, lines.end());
    EXPECT_EQ(context[1], "Polling Period: 500 mSec.");
}

TEST_F(Shell, InWorkloadTestModeNothingStartsByItself) {
    SetSetting("Flags", 0x07080032);
    Record();
    Run({Exit});
    EXPECT_THAT(calls_, Not(Contains("StartStopRun")));
}

struct AbandonCase {
    const char* name;
    std::function<void(ToolEntries&)> fail;
    std::vector<std::string> boxes;  // texts, in order
    std::string last_step;           // the failing step: nothing after it runs
    bool ospm_restored;
};

class Abandon : public Shell, public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(Abandon, TheBoxShowsAndTheTeardownRunsOnWhatWasSetUp) {
    const AbandonCase& c = GetParam();
    c.fail(Tool());
    Record();
    for (const auto& text : c.boxes) boxes_.expect(text, ui::Answer::Ok);
    EXPECT_EQ(Run({}), -1);
    EXPECT_TRUE(front_end_.quit_posted());
    EXPECT_EQ(front_end_.quit_code(), 1);

    auto last = std::find(calls_.begin(), calls_.end(), c.last_step);
    ASSERT_NE(last, calls_.end());
    std::vector<std::string> after = WithoutWorkloadCalls({last + 1, calls_.end()});
    auto teardown = c.ospm_restored ? kTeardown : Without(kTeardown, "ApplyDefaultOspmSettings");
    EXPECT_EQ(after, teardown);
    auto shown = boxes_.shown();
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (const auto& box : shown) {
        EXPECT_EQ(box.icon, ui::Icon::Stop);
        EXPECT_EQ(box.buttons, ui::Buttons::Ok);
        EXPECT_TRUE(box.owned_by_main_window);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Abandon,
    ::testing::Values(
        AbandonCase{
            "NotAnAdministrator",
            [](ToolEntries& p) { p.IsUserAnAdmin = [] { return false; }; },
            {"The administrator login is required to run the tool. Please look at the Known "
             "Issues section in the readme and restart the tool from the administrator login."},
            "IsUserAnAdmin",
            false},
        AbandonCase{"DriverSetup",
                    [](ToolEntries& p) { p.SetupSupportDriver = [] { return 0; }; },
                    {"Failed to setup the driver\n"},
                    "SetupSupportDriver",
                    false},
        AbandonCase{
            "DriverVersion",
            [](ToolEntries& p) { p.QueryDriverVersion = [](std::uint32_t*) { return 0; }; },
            {"Error accessing the kelvo driver\r\n\r\nMake sure that kelvo.sys is in the same "
             "directory as kelvo.exe\r\nand login an account that has Administrator privileges."},
            "QueryDriverVersion",
            false},
        AbandonCase{"Processor",
                    [](ToolEntries& p) { p.PerformProcessorCheck = [] { return 87u; }; },
                    {"Invalid Processor\r\n\r\nTerminating Tool."},
                    "PerformProcessorCheck",
                    false},
        AbandonCase{"ProcessorApi",
                    [](ToolEntries& p) {
                        p.ProcessorApiLoaded = [] { return false; };
                        p.InitPollexPointers = [] { return 0; };
                    },
                    {"Error loading Zelka.dll"},
                    "InitPollexPointers",
                    false},
        AbandonCase{"WorkloadLibrary",
                    [](ToolEntries& p) { p.BurnixInit = [](std::uint32_t*) { return 0x5u; }; },
                    {"Error 0x5 initializing support library\r\n\r\nTerminating Tool.",
                     "Error initializing Burnix Library"},
                    "BurnixInit",
                    false},
        AbandonCase{"ClockModulation",
                    [](ToolEntries& p) { p.EnumerateClockModulation = [] { return 0; }; },
                    {},
                    "EnumerateClockModulation",
                    false},
        AbandonCase{"OperatingSystem",
                    [](ToolEntries& p) { p.ReportOsVersion = [] { return 7u; }; },
                    {"Invalid Operating System\r\n\r\nTerminating Tool."},
                    "ReportPowerSource",
                    false},
        AbandonCase{"TjMax",
                    [](ToolEntries& p) { p.DetermineTjMax = [] { return 0; }; },
                    {},
                    "DetermineTjMax",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, TheAdministratorBoxIsTheFrameworkBox) {
    Tool().IsUserAnAdmin = [] { return false; };
    boxes_.expect(
        "The administrator login is required to run the tool. Please look at the Known Issues "
        "section in the readme and restart the tool from the administrator login.",
        ui::Answer::Ok);
    Run({});
    EXPECT_EQ(boxes_.shown().at(0).caption, "kelvo");
}

TEST_F(Shell, AProfileWithoutAdministratorRightsIsRefused) {
    auto profile = platform::sim::load_profile("not-admin");
    ASSERT_TRUE(profile.profile);
    ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    boxes_.expect(
        "The administrator login is required to run the tool. Please look at the Known Issues "
        "section in the readme and restart the tool from the administrator login.",
        ui::Answer::Ok);
    EXPECT_EQ(RunMonitorApp(), 1);
}

TEST_F(Shell, AProcessorThatFailsTracesBeforeItsBox) {
    SetSetting("OutputFlags", 0x113);
    Tool().PerformProcessorCheck = [] { return 226u; };
    boxes_.expect("Invalid Processor\r\n\r\nTerminating Tool.", ui::Answer::Ok);
    Run({});
    EXPECT_THAT(traced(),
                Contains("kelvo.exe: PerformProcessorCheck returns Incorrect Processor.\r\n"));
}

TEST_F(Shell, AFailedProcessorCountIsOnlyTraced) {
    SetSetting("OutputFlags", 0x113);
    Tool().GetProcessorCount = [](std::uint32_t* count) {
        *count = 2;
        return 0xA0000000u;
    };
    EXPECT_EQ(Run({Exit}), ui::kIdOk);
    EXPECT_THAT(traced(), Contains("kelvo.exe: Could not get processor count\r\n"));
    EXPECT_EQ(g_ProcessorCount, 2u);
}

TEST_F(Shell, TheTeardownStopsEveryWorkloadAndReleasesModulationPerProcessor) {
    SetSetting("OutputFlags", 0x113);
    Tool().GetProcessorCount = [](std::uint32_t* count) {
        *count = 40;  // more than the tables hold
        return 0u;
    };
    Tool().EnumerateClockModulation = [] { return 1; };  // the machine has two processors, not 40
    Tool().BurnixStopBound = [] { return true; };
    Tool().BurnixExitBound = [] { return true; };
    std::vector<std::uint32_t> stopped, released;
    Tool().BurnixStop = [&](std::uint32_t p) { stopped.push_back(p); };
    Tool().DisengageThrottle = [&](std::uint32_t p) { released.push_back(p); };
    Record();
    Run({[](CMainDlg& d) {
        g_ModulationEngaged = true;
        Exit(d);
    }});
    EXPECT_EQ(g_ProcessorCount, 32u);
    EXPECT_EQ(stopped.size(), 32u);
    EXPECT_EQ(released.size(), 32u);
    EXPECT_EQ(stopped.back(), 31u);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "BurnixExit"), 1);
    std::vector<std::string> traces;
    for (const auto& line : traced())
        if (line.find("Burnix") != std::string::npos || line.find("Unloading") != std::string::npos)
            traces.push_back(line);
    EXPECT_THAT(traces, ElementsAre("kelvo.exe: Calling BurnixStop()\r\n",
                                    "kelvo.exe: Calling BurnixExit()\r\n",
                                    "kelvo.exe: Unloading Libraries\r\n"));
}

TEST_F(Shell, OnTheClassifiedSystemTheCStatesShowDashes) {
    Tool().ReportOsVersion = [] { return 32u; };
    Tool().ReportProcessorName = [] {
        g_MainDlg->set_text(IDC_CPU0_CSTATE, "C1");
        g_MainDlg->set_text(IDC_CPU1_CSTATE, "C2");
    };
    Run({Exit});
    EXPECT_EQ(dialog_->text(IDC_CPU0_CSTATE), "--");
    EXPECT_EQ(dialog_->text(IDC_CPU1_CSTATE), "--");
}

class OsClass : public Shell,
                public ::testing::WithParamInterface<std::pair<const char*, std::uint32_t>> {};

TEST_P(OsClass, OnlyWindowsTwoThousandAndLaterWorkstationsRun) {
    auto [profile, code] = GetParam();
    machine_.boot(profile);
    if (code < 8) {
        boxes_.expect("Invalid Operating System\r\n\r\nTerminating Tool.", ui::Answer::Ok);
        EXPECT_EQ(Run({}), -1);
        EXPECT_EQ(front_end_.quit_code(), 1);
    } else {
        EXPECT_EQ(Run({Exit}), ui::kIdOk);
    }
    EXPECT_EQ(g_OsCode, code);
}

INSTANTIATE_TEST_SUITE_P(Profiles, OsClass,
                         ::testing::Values(std::pair<const char*, std::uint32_t>{"nt4", 4},
                                           std::pair{"server-2003", 0u},
                                           std::pair{"win2000-pro", 8u},
                                           std::pair{"nt6-workstation", 32u}),
                         [](const auto& info) {
                             std::string name = info.param.first;
                             std::erase(name, '-');
                             return name;
                         });

struct CloseCase {
    const char* name;
    std::function<void(CMainDlg&)> close;
    int result;
};

class ClosePath : public Shell, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosePath, StopsTheRunningMonitorBeforeTheTeardown) {
    Tool().StartStopRun = [] { g_Running = !g_Running; };
    Record();
    EXPECT_EQ(Run({GetParam().close}), GetParam().result);
    EXPECT_FALSE(g_Running);
    auto first_teardown = std::find(calls_.begin(), calls_.end(), kTeardown.front());
    std::vector<std::string> before(calls_.begin(), first_teardown);
    EXPECT_EQ(std::count(before.begin(), before.end(), "StartStopRun"), 2)
        << "started, then stopped";
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "StartStopRun"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosePath,
    ::testing::Values(CloseCase{"Exit",
                                [](CMainDlg& d) {
                                    d.send({ui::MessageKind::Command, ID_FILE_EXIT});
                                },
                                ui::kIdOk},
                      CloseCase{"Escape",
                                [](CMainDlg& d) {
                                    d.send({ui::MessageKind::Command, ui::kIdCancel});
                                },
                                ui::kIdCancel},
                      CloseCase{"CloseBox",
                                [](CMainDlg& d) {
                                    d.send({ui::MessageKind::SysCommand, 0, ui::kScClose});
                                },
                                ui::kIdCancel},
                      CloseCase{"TerminateRequest", [](CMainDlg&) { RequestMainWindowClose(); },
                                ui::kIdCancel}),
    [](const auto& info) { return std::string(info.param.name); });

// The power manager's record of every processor is read at start and at stop, whatever the size
// of the machine, and the default configuration holds what it says of processor 0.
class MachineSize : public Shell, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(MachineSize, StartAndStopReadThePowerInformationOfEveryProcessor) {
    machine_.boot_text("[processor]\ncount = " + std::to_string(GetParam()) + "\n");
    Run({Exit});
    EXPECT_EQ(g_ProcessorCount, GetParam());
    EXPECT_THAT(dialog_->ResultsList()->lines_from(0),
                Not(Contains(HasSubstr("CallNtPowerInformation Failed"))));
    EXPECT_EQ(DefaultOspmSettings.MaxMhz, 2000u);
    EXPECT_EQ(DefaultOspmSettings.MhzLimit, 2000u);
}

INSTANTIATE_TEST_SUITE_P(Processors, MachineSize, ::testing::Values(1u, 2u, 4u, 32u),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(Shell, ClosingWithNothingRunningStopsNothing) {
    Tool().StartStopRun = [] {};
    Record();
    Run({Exit});
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "StartStopRun"), 1);
}

TEST_F(Shell, EveryCommandReachesItsHandler) {
    struct Case {
        int id;
        std::string call;
    } cases[] = {
        {ID_OSPM_SETTINGS, "OnOspmSettings"},
        {ID_OUTPUT_PREFERENCES, "OnOutputPreferences"},
        {IDC_CPU0_WORKLOAD, "WorkloadStartStop"},
        {IDC_CPU0_THROTTLE, "ThrottleStartStop"},
        {ID_SHOW_OSPM_SETTINGS, "ShowAllOspmSettings"},
        {IDC_CPU1_WORKLOAD, "WorkloadStartStop"},
        {IDC_CPU1_THROTTLE, "ThrottleStartStop"},
        {ID_DTS_INFO, "OnDtsInfo"},
        {IDC_START_LOGGING, "StartStopLogging"},
        {ID_THERMAL_ZONE_INFO, "CreateThermalZoneDlg"},
    };
    std::vector<std::uint32_t> processors;
    Tool().WorkloadStartStop = [&](std::uint32_t p) { processors.push_back(p); };
    Tool().ThrottleStartStop = [&](std::uint32_t p) { processors.push_back(10 + p); };
    // Only the routing counts here: no log file, dialog or report of the real handlers.
    for (auto entry : {&ToolEntries::OnOspmSettings, &ToolEntries::OnOutputPreferences,
                       &ToolEntries::ShowAllOspmSettings, &ToolEntries::OnDtsInfo,
                       &ToolEntries::StartStopLogging})
        Tool().*entry = [] {};
    Tool().CreateThermalZoneDlg = [](CMainWindow&) {};
    Record();
    std::vector<std::vector<std::string>> seen;
    std::vector<std::function<void(CMainDlg&)>> actions;
    for (const auto& c : cases)
        actions.push_back([&, id = c.id](CMainDlg& d) {
            calls_.clear();
            d.send({ui::MessageKind::Command, id});
            seen.push_back(calls_);
        });
    actions.push_back(Exit);
    Run(actions);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_THAT(seen[i], ElementsAre(cases[i].call)) << cases[i].id;
    EXPECT_THAT(processors, ElementsAre(0u, 10u, 1u, 11u));
}

TEST_F(Shell, TheButtonAndTheMenuWriteTheResultsAndClearEmptiesThePane) {
    std::string path = (machine_.dir() / "out.txt").string();
    Run({[&](CMainDlg& d) {
             std::strcpy(g_Settings.OutputFile, path.c_str());
             d.send({ui::MessageKind::Command, IDC_OUTPUT_RESULTS});
             g_Settings.OutputFlags |= AppendResults;
             d.send({ui::MessageKind::Command, ID_OUTPUT_RESULTS});
             d.send({ui::MessageKind::Command, ID_CLEAR_RESULTS});
             EXPECT_EQ(d.ResultsList()->count(), 0u);
         },
         Exit});
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Writing to " + kelvo_test::OnHostDrive(path) + "\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12 + 13 + 2);  // pane written twice
}

TEST_F(Shell, TheStartButtonStartsAndStopsTheRunOfTheMode) {
    Record();
    std::vector<std::string> pressed;
    Run({[&](CMainDlg& d) {
             std::uint32_t flags = g_Settings.TestFlags;
             WriteFlags(g_Settings.TestFlags, flags & ~MonitorMode);
             calls_.clear();
             d.send({ui::MessageKind::Command, IDC_START_STOP});
             pressed = calls_;
             WriteFlags(g_Settings.TestFlags, flags);
         },
         Exit});
    EXPECT_THAT(pressed, ElementsAre("StartStopRun"));
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "StartStopRun"),
              2);  // the press, then Exit's stop
}

struct ColourCase {
    int id;
    bool dual;
    int tm0, tm1;
    std::uint32_t duty0, duty1;
    ui::ControlColour colour;
};

TEST_F(Shell, TheColouringFollowsTheThermalMonitorAndTheModulation) {
    const ui::Rgb red{255, 0, 0}, green{0, 255, 0}, cyan{0, 200, 200}, white{255, 255, 255};
    const ColourCase cases[] = {
        {IDC_CPU0_TM, false, 1, 0, 0, 0, {red, false}},
        {IDC_CPU0_TM, true, 0, 1, 0, 0, {green, false}},
        {IDC_CPU1_TM, true, 0, 1, 0, 0, {red, false}},
        {IDC_CPU1_TM, true, 1, 0, 0, 0, {green, false}},
        {IDC_CPU1_TM, false, 1, 1, 0, 0, {}},
        {IDC_CPU0_FREQ, false, 0, 0, 3, 0, {cyan, false}},
        {IDC_CPU0_FREQ, false, 0, 0, 0, 3, {white, true}},
        {IDC_CPU1_FREQ, true, 0, 0, 0, 3, {cyan, false}},
        {IDC_CPU1_FREQ, true, 0, 0, 3, 0, {white, true}},
        {IDC_CPU1_FREQ, false, 0, 0, 3, 3, {}},
        {IDC_MONITOR_SECTION, false, 0, 0, 0, 0, {white, false}},
        {IDC_CONTROL_SECTION, true, 1, 1, 1, 1, {white, false}},
        {IDC_CPU0_TEMP, true, 1, 1, 1, 1, {}},
    };
    CMainDlg d;
    for (const auto& c : cases) {
        Tool().DualCore = [&] { return c.dual; };
        d.m_ThermalMonitorActive[0] = c.tm0;
        d.m_ThermalMonitorActive[1] = c.tm1;
        g_DutyValue[0] = c.duty0;
        g_DutyValue[1] = c.duty1;
        EXPECT_EQ(d.colour_of(c.id), c.colour) << c.id << " dual " << c.dual;
    }
    d.m_ThermalMonitorActive[0] = 1;
    d.colour_of(IDC_CPU0_TM);
    EXPECT_EQ(d.text(IDC_CPU0_TM), "Thermal Monitor Active");
    d.m_ThermalMonitorActive[0] = 0;
    d.colour_of(IDC_CPU0_TM);
    EXPECT_EQ(d.text(IDC_CPU0_TM), "Thermal Monitor Idle");
    d.set_text(IDC_CPU1_TM, "written by the monitor");
    Tool().DualCore = [] { return true; };
    d.m_ThermalMonitorActive[1] = 1;
    d.colour_of(IDC_CPU1_TM);
    EXPECT_EQ(d.text(IDC_CPU1_TM), "written by the monitor");
}

TEST_F(Shell, TheAboutBoxShowsTheExecutablesVersion) {
    std::vector<std::string> versions;
    auto read_and_close = [&](ui::Dialog& about) {
        versions.push_back(about.text(IDC_VERSION));
        about.send({ui::MessageKind::Command, ui::kIdOk});
    };
    front_end_.expect_modal(IDD_ABOUTBOX, read_and_close);
    front_end_.expect_modal(IDD_ABOUTBOX, read_and_close);
    Run({[](CMainDlg& d) {
             d.send({ui::MessageKind::Command, ID_HELP_ABOUT});
         },
         [](CMainDlg& d) {
             d.set_title(
                 "KELVO: 57\xB0"
                 "C");
             d.send({ui::MessageKind::SysCommand, IDM_ABOUTBOX, IDM_ABOUTBOX});
             EXPECT_EQ(d.title(), "Orvan® Kelvo");
         },
         Exit});
    EXPECT_THAT(versions, ElementsAre("2.05.2006.0427", "2.05.2006.0427"));
    EXPECT_THAT(front_end_.unexpected_modals(), IsEmpty());
}

TEST_F(Shell, ASavrinMShowsItsNameAndModelCode) {
    Tool().SavrinModel = [] { return std::optional<std::uint32_t>(14); };
    Run({Exit});
    EXPECT_EQ(dialog_->text(IDC_PROCESSOR_NAME), "Savrin M");
    EXPECT_EQ(dialog_->text(IDC_CPUID_MODEL), "6EXh");
}

TEST_F(Shell, WithoutASavrinMTheDetailsKeepTheirDashes) {
    Tool().SavrinModel = [] { return std::optional<std::uint32_t>(); };
    Run({Exit});
    EXPECT_EQ(dialog_->text(IDC_PROCESSOR_NAME), "---");
    EXPECT_EQ(dialog_->text(IDC_CPUID_MODEL), "---");
}

TEST_F(Shell, HelpThatCannotStartShowsTheFrameworkBox) {
    SetHelpFilePath(machine_.dir() / "missing.HLP");
    boxes_.expect("Failed to launch help.", ui::Answer::Ok);
    boxes_.expect("Failed to launch help.", ui::Answer::Ok);
    testing::internal::CaptureStderr();
    Run({[](CMainDlg& d) {
             d.send({ui::MessageKind::Command, ID_HELP_CONTENTS});
         },
         [](CMainDlg& d) {
             d.send({ui::MessageKind::Help, 0, ui::kHelpFromWindow});
         },
         [](CMainDlg& d) {
             d.send({ui::MessageKind::Help, 0, ui::kHelpFromMenu});
         },  // nothing
         Exit});
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].caption, "kelvo");
    EXPECT_EQ(boxes_.shown()[0].icon, ui::Icon::None);
    EXPECT_NE(said.find("kelvo: the help file " + (machine_.dir() / "missing.HLP").string() +
                        " is missing\n"),
              std::string::npos)
        << said;
}

// A viewer that is not there, a folder, or a file that cannot be run: none can start.
TEST_F(Shell, WithoutAViewerStandardErrorSaysWhereTheHelpFileIs) {
    auto help = machine_.dir() / "kelvo.HLP";
    std::ofstream(help) << "help\n";
    auto folder = machine_.dir() / "viewers";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(folder / "folder-on-path");
    auto plain = machine_.dir() / "plain-file";
    std::ofstream(plain) << "#!/bin/sh\n";
    std::filesystem::permissions(
        plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.string() + ":" + path).c_str(), 1);
    std::size_t boxes = 0;
    for (const auto& viewer : {(machine_.dir() / "no-such-viewer").string(), folder.string(),
                               plain.string(), std::string("folder-on-path")}) {
        SCOPED_TRACE(viewer);
        setenv("KELVO_HELP_VIEWER", viewer.c_str(), 1);
        SetHelpFilePath(help);
        boxes_.expect("Failed to launch help.", ui::Answer::Ok);
        testing::internal::CaptureStderr();
        Run({[](CMainDlg& d) { d.send({ui::MessageKind::Command, ID_HELP_CONTENTS}); }, Exit});
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(boxes_.shown().size(), ++boxes) << "one box each time";
        EXPECT_NE(said.find("no help viewer could be started"), std::string::npos) << said;
        EXPECT_NE(said.find("the help file is " + help.string()), std::string::npos) << said;
    }
    setenv("PATH", path.c_str(), 1);
    unsetenv("KELVO_HELP_VIEWER");
}

TEST_F(Shell, HelpOpensTheHelpFileInTheViewer) {
    auto help = machine_.dir() / "kelvo.HLP";
    auto marker = machine_.dir() / "viewed";
    auto viewer = machine_.dir() / "viewer.sh";
    std::ofstream(help) << "help\n";
    std::ofstream(viewer) << "#!/bin/sh\necho \"$1\" > '" << marker.string() << "'\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    setenv("KELVO_HELP_VIEWER", viewer.c_str(), 1);
    SetHelpFilePath(help);
    Run({[](CMainDlg& d) { d.send({ui::MessageKind::Help, 0, ui::kHelpFromWindow}); }, Exit});
    unsetenv("KELVO_HELP_VIEWER");
    kelvo_test::Until([&] { return std::filesystem::exists(marker); });
    std::ifstream in(marker);
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, help.string());
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Shell, ThermalZoneInfoRestoresTheWindowThatIsOpenAlready) {
    ui::DialogTemplate zone_template;
    zone_template.id = 127;
    zone_template.caption = "KELVO - Thermal Zone Info";
    ui::Dialog zone_info(zone_template);
    Tool().CreateThermalZoneDlg = [](CMainWindow&) {};  // the window below stands in for it
    Record();
    std::vector<std::string> first, second;
    Run({[&](CMainDlg& d) {
             calls_.clear();
             d.send({ui::MessageKind::Command, ID_THERMAL_ZONE_INFO});
             first = calls_;
             front_end_.show_modeless(zone_info);  // as OpenThermalZoneDlg would create it
             zone_info.show_window(ui::ShowCommand::Minimize);
             calls_.clear();
             d.send({ui::MessageKind::Command, ID_THERMAL_ZONE_INFO});
             second = calls_;
             front_end_.destroy_modeless(zone_info);
         },
         Exit});
    EXPECT_THAT(first, ElementsAre("CreateThermalZoneDlg"));
    EXPECT_THAT(second, IsEmpty());
    EXPECT_FALSE(zone_info.minimized());
    EXPECT_EQ(zone_info.foreground_requests(), 1u);
}

TEST_F(Shell, AdvancedPreferencesOpenAtOnceWhenNothingRuns) {
    Tool().StartStopRun = [] {};
    Record();
    std::vector<std::string> seen;
    Run({[&](CMainDlg& d) {
             calls_.clear();
             d.send({ui::MessageKind::Command, ID_ADVANCED_PREFERENCES});
             seen = calls_;
         },
         Exit});
    EXPECT_THAT(seen, ElementsAre("RunAdvancedPreferences", "UpdateStartButtonLabel",
                                  "ThrottleDialogProc", "SetupTestProgress"));
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Shell, AdvancedPreferencesAskToHaltARunningOperation) {
    const std::string question =
        "To view this dialog, the currently running operation must halt.\r\nPress OK to halt the "
        "operation and view the dialog box\r\nor Cancel to continue";
    Tool().StartStopRun = [] { g_Running = !g_Running; };
    Record();
    boxes_.expect(question, ui::Answer::Cancel);
    boxes_.expect(question, ui::Answer::Ok);
    std::vector<std::string> cancelled, confirmed;
    Run({[&](CMainDlg& d) {
             calls_.clear();
             d.send({ui::MessageKind::Command, ID_ADVANCED_PREFERENCES});
             cancelled = calls_;
             EXPECT_TRUE(g_Running);
             calls_.clear();
             d.send({ui::MessageKind::Command, ID_ADVANCED_PREFERENCES});
             confirmed = calls_;
             EXPECT_FALSE(g_Running);
         },
         Exit});
    EXPECT_THAT(cancelled, IsEmpty());
    EXPECT_THAT(confirmed,
                ElementsAre("StartStopRun", "RunAdvancedPreferences", "UpdateStartButtonLabel",
                            "ThrottleDialogProc", "SetupTestProgress"));
    auto box = boxes_.shown().at(0);
    EXPECT_EQ(box.caption, "Orvan® Kelvo");
    EXPECT_EQ(box.buttons, ui::Buttons::OkCancel);
    EXPECT_TRUE(box.owned_by_main_window);
}

}  // namespace
