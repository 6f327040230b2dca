// The workload test on a machine with the real drivers, library and workload program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "hw/workload_select.h"
#include "platform/sim/controls.h"
#include "platform/sim/faults.h"
#include "platform/time.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "runs/run_control.h"
#include "runs/runs_reset.h"
#include "runs/runs_state.h"
#include "runs/workload_levels.h"
#include "runs/workload_processes.h"
#include "runs/workload_test_runner.h"
#include "sensing/clock_modulation.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/graph_recorder.h"
#include "sensing/readings_feed.h"
#include "shared/run_guard.h"
#include "support/component_fixture.h"
#include "support/thread_names.h"
#include "support/until.h"
#include "support/workload_start_up.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

void SelectOnly(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> cells) {
    for (auto& row : WorkloadLevelTable) row.Selected[0] = row.Selected[1] = row.Selected[2] = 0;
    for (auto [r, c] : cells) WorkloadLevelTable[r].Selected[c] = 1;
}

TEST(TestOrder, BothOrdersOfTheThreeCellExample) {
    ResetRunsState();
    g_LevelCount = 12;
    SelectOnly({{0, 0}, {2, 0}, {1, 2}});
    auto sequence = [](std::uint32_t order) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        std::uint32_t row = 0, column = 0;
        while (NextCell(order, row, column)) {
            out.emplace_back(row, column);
            order == 1 ? ++row : ++column;
        }
        return out;
    };
    using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(sequence(1), (Cells{{0, 0}, {2, 0}, {1, 2}}));
    EXPECT_EQ(sequence(2), (Cells{{0, 0}, {1, 2}, {2, 0}}));
    ResetRunsState();
}

class WorkloadTest : public kelvo_test::ComponentTest {
protected:
    WorkloadTest() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        platform::ui::set_front_end(&front_end_);
        g_Settings.PollPeriod = 20;
        g_Settings.TestFlags = 1u << TestDurationShift;  // workload-test mode, one second a level
        kelvo_test::StartUpToWorkloads();
    }
    ~WorkloadTest() override {
        ResetSharedState();
        platform::ui::set_front_end(nullptr);
        unsetenv("KELVO_MACHINE");
    }
    // Starts a test, confirming the preferences as they are.
    void Start() {
        front_end_.expect_modal(IDD_WORKLOAD_PREFS, [](platform::ui::Dialog& d) {
            d.send({platform::ui::MessageKind::Command, platform::ui::kIdOk});
        });
        StartStopTest();
    }
    bool WaitUntilStopped(std::uint32_t ms = 15000) {
        return front_end_.pump_until([] { return !g_Running; }, ms);
    }
    platform::ui::HeadlessFrontEnd front_end_;
};

// Each of a poll's reads is traced in the step that reports it: every processor's sensor, then
// modulation, then Thermal Monitor, and the frequency last.
TEST_F(WorkloadTest, APollTracesEachReadInTheStepThatReportsIt) {
    g_Settings.OutputFlags |= DebugTrace;
    TestPoller poller(std::make_shared<RunGuard>());
    poller.SetUp();
    traced();  // what the set-up read
    poller.Poll();
    const std::string freq = "GetProcessorFreq - Pollex", dts = "UpdateDigitalReadOut(",
                      duty = "GetThrottle()", tm = "GetAutoThrottle - Pollex";
    EXPECT_EQ(traced_markers({freq, dts, duty, tm}),
              (std::vector<std::string>{dts, dts, duty, duty, tm, tm, freq, freq}));
}

TEST_F(WorkloadTest, TheRunAndItsPollRunOnThreadsNamedForThem) {
    g_Settings.TestFlags |= PollForChanges;
    Start();
    auto named = [](const char* name) {
        return std::ranges::count(kelvo_test::ThreadNames(), name) == 1;
    };
    EXPECT_TRUE(kelvo_test::Until([&] { return named("kelvo test run"); }));
    EXPECT_TRUE(kelvo_test::Until([&] { return named("kelvo test poll"); }));
    StartStopTest();
    EXPECT_FALSE(named("kelvo test run"));
    EXPECT_FALSE(named("kelvo test poll"));
}

TEST_F(WorkloadTest, TheProgressStepFollowsTheSelection) {
    SetupTestProgress(0);
    EXPECT_EQ(g_ProgressStep, 2) << "36 cells";
    SelectOnly({{0, 0}, {1, 0}, {2, 0}});
    SetupTestProgress(0);
    EXPECT_EQ(g_ProgressStep, 33);
    SelectOnly({});
    SetupTestProgress(0);
    EXPECT_EQ(g_ProgressStep, 0);
}

TEST_F(WorkloadTest, AFiniteRunWithoutThrottlingEndsWithTheSummaryAtOneHundredPercent) {
    SelectOnly({{11, 0}, {11, 1}});
    Start();
    ASSERT_TRUE(g_Running);
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Stop Test");
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_THAT(lines, Contains("Testing: Default Configuration:"));
    EXPECT_THAT(lines, Contains("Test Interval: 1 seconds"));
    EXPECT_THAT(lines, Contains(HasSubstr(":  Workload power level: 100%")));
    EXPECT_THAT(lines, Contains(HasSubstr(":  ** Test Ends **")));
    EXPECT_THAT(lines, Contains("Workload level: 100%"));
    EXPECT_THAT(lines, Contains(HasSubstr("Processor Speed [Processor 0]: Initial: 1000MHz")));
    EXPECT_THAT(lines, Contains("Throttle Setting [Processor 1]: Initial: 0x0  Final: 0x0"));
    EXPECT_THAT(lines, Contains(HasSubstr(":  Current Digital Temp[Processor 0]: ")));
    EXPECT_THAT(lines.back(), HasSubstr("** Test Stopped (Processor 1) **"));
    EXPECT_EQ(dialog_.position(IDC_TEST_PROGRESS), 100);
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Start Test");
    EXPECT_EQ(WorkloadProcessId(0), 0u);
    EXPECT_EQ(WorkloadProcessId(1), 0u);
}

TEST_F(WorkloadTest, AThrottledLevelEndsTheTestThere) {
    ASSERT_TRUE(platform::sim::force_reading(0, platform::sim::Reading::ThermalMonitor, 1));
    SelectOnly({{3, 0}, {4, 0}, {5, 0}});
    SetupTestProgress(0);
    Start();
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_THAT(lines, Contains(HasSubstr(":  Thermal Monitor detected for processor 0")));
    EXPECT_THAT(lines, Contains("Workload level: 60%"));
    EXPECT_THAT(lines, ::testing::Not(Contains(HasSubstr("Workload power level: 65%"))));
    EXPECT_EQ(dialog_.position(IDC_TEST_PROGRESS), 33) << "one level of three";
}

TEST_F(WorkloadTest, TheGraphGetsTheLevelsTheThrottlingAndTheThermalMonitorSpan) {
    StartSessionGraph();
    ASSERT_TRUE(platform::sim::force_reading(0, platform::sim::Reading::ThermalMonitor, 1));
    g_Settings.TestFlags |= PollForChanges;
    SelectOnly({{3, 0}, {4, 0}});
    Start();
    ASSERT_TRUE(WaitUntilStopped());
    GraphData d = SessionGraph()->Read([](const GraphData& data) { return data; });
    std::vector<std::string> labels;
    for (const auto& m : d.markers) labels.push_back(m.label);
    // The Thermal Monitor pinned on: the machine names it as what slowed the loaded processor.
    EXPECT_THAT(labels, ::testing::ElementsAre("60% [Processor 0]", "Stop [Processor 0]",
                                               "Throttled at 60% (Thermal Monitor)"));
    EXPECT_GT(d.samples, 0u);
    ASSERT_FALSE(d.spans.empty());
    EXPECT_EQ(d.spans[0].kind, SpanKind::ThermalMonitor);
    EXPECT_EQ(d.spans[0].processor, 0);
    EXPECT_GE(d.spans[0].x0, d.markers[0].x) << "the span comes with the level";
}

TEST_F(WorkloadTest, WithoutThePollOptionThePollingThreadPollsEachPeriod) {
    ASSERT_TRUE(platform::sim::force_reading(0, platform::sim::Reading::ThermalMonitor, 1));
    SelectOnly({{0, 0}});
    Start();
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_GE(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.ends_with(":  Thermal Monitor detected"); }),
              2)
        << "the polling thread's lines, during the level";
    EXPECT_EQ(dialog_.m_ThermalMonitorActive[0].load(), 1) << "the field's colour follows";
    EXPECT_EQ(dialog_.text(IDC_CPU0_TM), "Thermal Monitor Active");
}

TEST_F(WorkloadTest, AProcessorThrottledBeforeTheFirstLevelAbortsWithoutASummary) {
    ASSERT_EQ(EnumerateClockModulation(g_ProcessorInfo), 1);  // as start-up finds the mechanisms
    for (std::uint32_t p : {0u, 1u})
        ASSERT_TRUE(platform::sim::force_reading(p, platform::sim::Reading::Duty,
                                                 0x16));  // enabled, duty 3
    boxes_.expect(
        "The processor is throttled prior to the test starting.\r\nPlease select another profile and restart the "
        "test.\r\nThis test will abort.",
        platform::ui::Answer::Ok);
    SelectOnly({{0, 0}});
    Start();
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_THAT(lines, ::testing::Not(Contains(HasSubstr("** Test Ends **"))));
    EXPECT_FALSE(boxes_.shown().at(0).owned_by_main_window);
}

TEST_F(WorkloadTest, StopTestEndsTheRunAndLeavesNoWorkload) {
    g_Settings.TestFlags = 30u << TestDurationShift;  // long levels: the test is stopped inside one
    SelectOnly({{11, 2}});
    Start();
    std::uint32_t pid = 0;
    kelvo_test::Until([&] { return (pid = WorkloadProcessId(0)) != 0; });
    ASSERT_NE(pid, 0u);
    StartStopTest();
    EXPECT_FALSE(g_Running);
    EXPECT_NE(kill(static_cast<pid_t>(pid), 0), 0) << "the workload was ended";
    EXPECT_EQ(WorkloadProcessId(1), 0u);
    auto stopped = pane();
    EXPECT_THAT(stopped.back(), HasSubstr("** Test Stopped (Processor 1) **"));
    EXPECT_EQ(dialog_.text(IDC_CPU0_FREQ), "--");
    platform::time::sleep_ms(100);
    EXPECT_EQ(pane(), stopped) << "a stopped test writes nothing more";
}

TEST_F(WorkloadTest, ATestThreadThatCannotStartIsReportedAndStopTestStillWorks) {
    ASSERT_TRUE(platform::sim::inject_thread_fault(1));
    SelectOnly({{11, 0}});
    Start();
    EXPECT_TRUE(g_Running);
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Stop Test");
    EXPECT_EQ(pane(), std::vector<std::string>{"Test routine failed to initialize"});
    StartStopTest();
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Start Test");
    EXPECT_EQ(dialog_.text(IDC_CPU0_FREQ), "--");
}

TEST_F(WorkloadTest, WithoutAPollingThreadTheRunGoesOnToItsSummary) {
    ASSERT_TRUE(
        platform::sim::inject_thread_fault(1, 1));  // the test thread starts, the poller not
    SelectOnly({{11, 0}});
    Start();
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_THAT(lines, Contains("Error creating polling thread - test will continue"));
    EXPECT_THAT(lines, Contains("Workload level: 100%"));
    EXPECT_THAT(lines.back(), HasSubstr("** Test Stopped (Processor 1) **"));
}

TEST_F(WorkloadTest, TheStartButtonRunsTheMonitorOrTheTestByMode) {
    int preferences = 0;
    front_end_.expect_modal(IDD_WORKLOAD_PREFS, [&](platform::ui::Dialog& d) {
        ++preferences;
        d.send({platform::ui::MessageKind::Command, platform::ui::kIdCancel});
    });
    StartStopRun();
    EXPECT_EQ(preferences, 1) << "the test starts with its preferences";
    EXPECT_FALSE(g_Running);
    EXPECT_TRUE(pane().empty());

    WriteFlags(g_Settings.TestFlags, g_Settings.TestFlags | MonitorMode);
    StartStopRun();
    EXPECT_TRUE(g_Running);
    EXPECT_THAT(pane().front(), HasSubstr(":  ** Monitor Started **"));
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Stop Monitor");
    StartStopRun();
    EXPECT_FALSE(g_Running);
    EXPECT_THAT(pane().back(), HasSubstr(":  ** Monitor Stopped **"));
    EXPECT_EQ(preferences, 1);
}

TEST_F(WorkloadTest, CancelInThePreferencesStartsNothing) {
    front_end_.expect_modal(IDD_WORKLOAD_PREFS, [](platform::ui::Dialog& d) {
        d.send({platform::ui::MessageKind::Command, platform::ui::kIdCancel});
    });
    StartStopTest();
    EXPECT_FALSE(g_Running);
    EXPECT_TRUE(pane().empty());
}

}  // namespace

namespace {

struct DropCase {
    const char* name;
    std::vector<int> steps;  // the frequency pinned on processor 0 at each poll of the level
    bool throttled;
};

class FrequencyDrop : public WorkloadTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(FrequencyDrop, WithThePollOptionAFallOfMoreThanFiftyEndsTheLevel) {
    g_Settings.TestFlags = (1u << TestDurationShift) | PollForChanges;
    g_Settings.PollPeriod = 100;
    ASSERT_TRUE(platform::sim::force_reading(0, platform::sim::Reading::Frequency, 2000));
    ASSERT_TRUE(platform::sim::force_reading(1, platform::sim::Reading::Frequency, 2000));
    SelectOnly({{10, 0}, {11, 0}});
    SetupTestProgress(0);
    Start();
    // The drop happens while the first level runs.
    kelvo_test::Until([] { return WorkloadProcessId(0) != 0; });
    for (int mhz : GetParam().steps) {
        platform::time::sleep_ms(150);
        platform::sim::force_reading(0, platform::sim::Reading::Frequency, mhz);
    }
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_THAT(lines,
                Contains(GetParam().throttled ? "Workload level: 95%" : "Workload level: 100%"));
    EXPECT_EQ(dialog_.position(IDC_TEST_PROGRESS), GetParam().throttled ? 50 : 100);
}

INSTANTIATE_TEST_SUITE_P(Falls, FrequencyDrop,
                         ::testing::Values(DropCase{"By51", {1949}, true},
                                           DropCase{"By50", {1950}, false},
                                           DropCase{"By30Twice", {1970, 1940}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins processor 0's frequency poll by poll: a level's first value as the level starts, its next
// one after each poll of the level; the last value of a level stays, also for the levels after.
class FrequencyScript : public ReadingsListener {
public:
    explicit FrequencyScript(std::vector<std::vector<int>> levels) : levels_(std::move(levels)) {}
    void OnEvent(const FeedEvent& event) override {
        if (event.kind != FeedEventKind::LevelStarted) return;
        std::lock_guard lock(lock_);
        ++level_;
        polls_ = 0;
        started_ms_ = event.tick_ms;
        Pin();
    }
    void OnReadings(const Readings& readings) override {
        std::lock_guard lock(lock_);
        if (readings.tick_ms < started_ms_) return;  // a poll that began in the level before
        ++polls_;
        Pin();
    }

private:
    void Pin() {
        if (level_ < 0 || static_cast<std::size_t>(level_) >= levels_.size()) return;
        const std::vector<int>& steps = levels_[level_];
        int mhz = steps[std::min(polls_, steps.size() - 1)];
        platform::sim::force_reading(0, platform::sim::Reading::Frequency, mhz);
    }
    std::mutex lock_;
    std::vector<std::vector<int>> levels_;
    int level_ = -1;
    std::size_t polls_ = 0;
    std::uint64_t started_ms_ = 0;
};

struct BaselineCase {
    const char* name;
    bool idle_between;
    std::vector<std::vector<int>> levels;  // processor 0's MHz at each poll of the first levels
    const char* ends_at;                   // the level the test ends at
    const char* reported;                  // a frequency line the pane shows, or none
    const char* not_reported;              // one it must not show, or none
};

class LevelBaseline : public WorkloadTest, public ::testing::WithParamInterface<BaselineCase> {};

TEST_P(LevelBaseline, AFallIsMeasuredFromTheLevelsOwnFirstReading) {
    const BaselineCase& c = GetParam();
    g_Settings.TestFlags = (1u << TestDurationShift) | PollForChanges;
    g_Settings.PollPeriod = 100;
    IdleBetweenWorkloads = c.idle_between ? 1 : 0;
    // What the polling thread reads before any level.
    ASSERT_TRUE(platform::sim::force_reading(0, platform::sim::Reading::Frequency, 2000));
    ASSERT_TRUE(platform::sim::force_reading(1, platform::sim::Reading::Frequency, 2000));
    AddReadingsListener(std::make_shared<FrequencyScript>(c.levels));
    SelectOnly({{9, 0}, {10, 0}, {11, 0}});
    SetupTestProgress(0);
    Start();
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_THAT(lines, Contains(std::string("Workload level: ") + c.ends_at));
    if (c.reported) {
        EXPECT_THAT(lines, Contains(HasSubstr(c.reported)));
    }
    if (c.not_reported) {
        EXPECT_THAT(lines, ::testing::Not(Contains(HasSubstr(c.not_reported))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelBaseline,
    ::testing::Values(BaselineCase{"FirstLevelBelowTheReadingBeforeIt",
                                   false,
                                   {{1900}},
                                   "100%",
                                   nullptr,
                                   "2000MHz -> 1900MHz"},
                      BaselineCase{"IdleFrequencyStartsTheNextLevel",
                                   true,
                                   {{2000}, {1000, 2000}},
                                   "100%",
                                   ":  Processor Frequency: 1000MHz -> 2000MHz",
                                   "2000MHz -> 1000MHz"},
                      BaselineCase{"NextLevelLowerWithoutIdle",
                                   false,
                                   {{2000}, {1900}},
                                   "100%",
                                   nullptr,
                                   "2000MHz -> 1900MHz"},
                      BaselineCase{"FiftyBelowTheNextLevelsFirstReading",
                                   false,
                                   {{2000}, {1900, 1850}},
                                   "100%",
                                   ":  Processor Frequency: 1900MHz -> 1850MHz",
                                   nullptr},
                      BaselineCase{"FiftyOneBelowItAfterIdle",
                                   true,
                                   {{2000}, {1000, 949}},
                                   "95%",
                                   ":  Processor Frequency: 1000MHz -> 949MHz",
                                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The machine's frequency on processor 0 as a poll shows it: the load as the reading before it
// found it (top point while the level's workload runs pinned to processor 0, else the lowest),
// at first what a previous run left.
class LaggingFrequency : public ReadingsListener {
public:
    void OnReadings(const Readings&) override {
        bool loaded = WorkloadProcessId(0) != 0 && WorkloadSettled(0);
        platform::sim::force_reading(0, platform::sim::Reading::Frequency, loaded ? 2000 : 1000);
    }
    void OnEvent(const FeedEvent&) override {}
};

// Every workload program started while it lives is held before its main runs, so that the
// machine sees it pinned only `ms` after its start, as on a busy host.
class HeldStarts {
public:
    explicit HeldStarts(int ms) {
        setenv("LD_PRELOAD", LATE_START_PATH, 1);
        setenv("KELVO_LATE_START_MS", std::to_string(ms).c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's runtime then comes after the preloaded library, which it accepts.
        if (const char* options = getenv("ASAN_OPTIONS")) asan_options_ = options;
        setenv("ASAN_OPTIONS", (asan_options_.value_or("") + ":verify_asan_link_order=0").c_str(),
               1);
#endif
    }
    ~HeldStarts() {
        unsetenv("LD_PRELOAD");
        unsetenv("KELVO_LATE_START_MS");
#if defined(__SANITIZE_ADDRESS__)
        if (asan_options_)
            setenv("ASAN_OPTIONS", asan_options_->c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
#endif
    }

private:
    std::optional<std::string> asan_options_;
};

TEST_F(WorkloadTest, ALevelsBaselineIsItsOwnReadingUnderItsWorkloadsSeenLate) {
    g_Settings.TestFlags = (1u << TestDurationShift) | PollForChanges;
    g_Settings.PollPeriod = 100;
    // Left by the previous run's load.
    ASSERT_TRUE(platform::sim::force_reading(0, platform::sim::Reading::Frequency, 2000));
    ASSERT_TRUE(platform::sim::force_reading(1, platform::sim::Reading::Frequency, 2000));
    AddReadingsListener(std::make_shared<LaggingFrequency>());
    HeldStarts held(700);
    SelectOnly({{10, 0}, {11, 0}});
    SetupTestProgress(0);
    Start();
    ASSERT_TRUE(WaitUntilStopped(20000));
    auto lines = pane();
    EXPECT_THAT(lines, Contains("Workload level: 100%"));
    EXPECT_THAT(lines, ::testing::Not(Contains(HasSubstr("2000MHz -> 1000MHz"))));
    EXPECT_EQ(dialog_.position(IDC_TEST_PROGRESS), 100);
}

}  // namespace

namespace {

// The events of a run and whether a poll of its level saw processor 0 at its loaded top
// frequency.
class LevelWatch : public ReadingsListener {
public:
    void OnEvent(const FeedEvent& event) override {
        std::lock_guard lock(lock_);
        kinds_.push_back(event.kind);
        if (event.kind == FeedEventKind::LevelStarted) level_ms_ = event.tick_ms;
    }
    void OnReadings(const Readings& readings) override {
        std::lock_guard lock(lock_);
        if (level_ms_ && readings.tick_ms >= *level_ms_ && !readings.processors.empty() &&
            readings.processors[0].mhz >= 1900)
            loaded_ = true;
    }
    bool Loaded() {
        std::lock_guard lock(lock_);
        return loaded_;
    }
    bool Saw(FeedEventKind kind) {
        std::lock_guard lock(lock_);
        return std::find(kinds_.begin(), kinds_.end(), kind) != kinds_.end();
    }

private:
    std::mutex lock_;
    std::vector<FeedEventKind> kinds_;
    std::optional<std::uint64_t> level_ms_;
    bool loaded_ = false;
};

struct LostCase {
    const char* name;
    int signal;        // sent to processor 0's workload once the level runs loaded
    bool poll;         // the poll option: a fall of the frequency would be a throttle
    const char* line;  // the results line after the time stamp
};

class LostWorkload : public WorkloadTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostWorkload, EndsTheTestWithItsLineAndNoVerdict) {
    const LostCase& c = GetParam();
    g_Settings.TestFlags = (30u << TestDurationShift) | (c.poll ? PollForChanges : 0);
    g_Settings.PollPeriod = 50;
    auto watch = std::make_shared<LevelWatch>();
    AddReadingsListener(watch);
    SelectOnly({{11, 0}, {11, 1}});
    SetupTestProgress(0);
    Start();
    std::uint32_t pid = 0;
    ASSERT_TRUE(kelvo_test::Until([&] {
        pid = WorkloadProcessId(0);
        return pid != 0 && watch->Loaded();
    }));
    ASSERT_EQ(kill(static_cast<pid_t>(pid), c.signal), 0);
    ASSERT_TRUE(WaitUntilStopped());
    auto lines = pane();
    EXPECT_THAT(
        lines,
        Contains(::testing::MatchesRegex(std::string("[0-9]+:[0-9][0-9]:[0-9][0-9]:  ") + c.line)));
    EXPECT_THAT(lines, ::testing::Not(Contains(HasSubstr("** Test Ends **"))));
    EXPECT_THAT(lines, ::testing::Not(Contains(HasSubstr("Workload Started (Processor 1)"))))
        << "the test ended at the level";
    EXPECT_FALSE(watch->Saw(FeedEventKind::ThrottleFound));
    EXPECT_FALSE(watch->Saw(FeedEventKind::LevelStopped)) << "the level was not completed";
    EXPECT_THAT(lines.back(), HasSubstr("** Test Stopped (Processor 1) **"));
    EXPECT_NE(dialog_.position(IDC_TEST_PROGRESS), 100);
    EXPECT_EQ(WorkloadProcessId(0), 0u);
    EXPECT_TRUE(kelvo_test::Until([&] { return kill(static_cast<pid_t>(pid), 0) != 0; }))
        << "the stopped workload was ended";
    RemoveReadingsListener(watch.get());
}

INSTANTIATE_TEST_SUITE_P(
    KilledOrStopped, LostWorkload,
    ::testing::Values(
        LostCase{"KilledWithThePoll", SIGKILL, true, "workload of processor 0 ended"},
        LostCase{"StoppedWithThePoll", SIGSTOP, true, "workload of processor 0 stopped"},
        LostCase{"KilledWithoutThePoll", SIGKILL, false, "workload of processor 0 ended"},
        LostCase{"StoppedWithoutThePoll", SIGSTOP, false, "workload of processor 0 stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
