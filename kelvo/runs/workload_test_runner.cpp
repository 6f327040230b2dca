#include "runs/workload_test_runner.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "ospm/ospm_settings.h"
#include "platform/debug_output.h"
#include "platform/events.h"
#include "platform/machine_report.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "platform/ui/front_end.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "runs/cpu_panels.h"
#include "runs/processor_reading.h"
#include "runs/runs_state.h"
#include "runs/sample_line.h"
#include "runs/workload_levels.h"
#include "runs/workload_prefs_dlg.h"
#include "runs/workload_processes.h"
#include "sensing/clock_modulation.h"
#include "sensing/data_log.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/readings_feed.h"
#include "sensing/sensing_state.h"
#include "sensing/thermal_zones.h"
#include "shared/app_state.h"
#include "shared/main_window.h"
#include "shared/results_pane.h"
#include "shared/run_guard.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

void StopTest(bool run_ended);  // Stop Test; at the end of a finite run the readings stay

std::atomic<int> g_FreqDropDetected{0};
std::atomic<int> g_ThermalMonitorDetected{0};
std::atomic<int> g_DutyCycleDetected{0};
int g_ProgressStep = 0;

namespace {

std::shared_ptr<RunGuard> g_Guard;
std::unique_ptr<platform::Thread> g_TestThread;
std::unique_ptr<platform::Thread> g_PollThread;
std::mutex g_ThreadsLock;

// Counts the levels the run has signalled to the polling thread: a level's falls are measured
// from its own first reading under load, not from the level before it or the idle interval.
std::atomic<std::uint32_t> g_LevelsSignalled{0};

// What the test thread and the polling thread both update for the summary.
struct Shared {
    std::mutex lock;
    std::array<std::uint32_t, MaxProcessors> last_mhz{};
    std::array<std::uint32_t, MaxProcessors> last_duty{};
};
Shared g_Shared;

void Box(const char* text) {
    platform::ui::message_box(
        {false, ToolCaption, text, platform::ui::Buttons::Ok, platform::ui::Icon::None});
}

// Waits for a named event in short slices, so that a stop is honoured.
bool WaitEvent(platform::Event& event, const std::stop_token& stop,
               std::optional<std::uint32_t> ms) {
    std::uint64_t end = platform::time::tick_count_ms() + ms.value_or(0);
    while (!stop.stop_requested()) {
        if (event.wait(50) == platform::WaitResult::Signaled) return true;
        if (ms && platform::time::tick_count_ms() >= end) return false;
    }
    return false;
}

int ZoneDegrees() {
    std::lock_guard lock(g_ThermalZonesLock);
    return SelectedZoneDegrees();
}

// Every processor's DTS into its field, each with its line "<prefix> Digital Temp[Processor n]:
// ...".
void ReportDts(RunGuard& g, const std::string& prefix) {
    for (std::uint32_t j = 0; j < ProcessorsInTables(); ++j) {
        std::optional<int> temp = DigitalTemperature(j);
        g.Emit([&] { ShowDts(j, temp); });
        std::string text = temp ? FormatText("%s Digital Temp[Processor %d]: %d°C", prefix.c_str(),
                                             static_cast<int>(j), *temp)
                                : FormatText("%s Digital Temp[Processor %d]: >%d°C", prefix.c_str(),
                                             static_cast<int>(j), g_TjMax);
        g.Emit([&] { AppendResult(1, text); });
    }
}

// The processor a column of the level table loads; -1 for both.
int ColumnProcessor(std::uint32_t column) {
    return column < 2 ? static_cast<int>(column) : -1;
}

void StartColumn(RunGuard& g, std::uint32_t column) {
    g.Emit([&] {
        if (column == 0 || column == 2) StartWorkload(0);
        if (column == 1 || column == 2) StartWorkload(1);
    });
}

// Waits until the column's workloads run pinned to their processors, so that the level is
// measured under its own load: a workload the machine sees late (a busy host) would leave the
// level's first reading to what ran before it. A workload that never pins is waited for no
// longer than kPinWaitMs.
constexpr std::uint32_t kPinWaitMs = 5000;
void WaitUntilColumnRuns(const std::stop_token& stop, std::uint32_t column) {
    auto settled = [column] {
        return (column == 1 || WorkloadSettled(0)) && (column == 0 || WorkloadSettled(1));
    };
    std::uint64_t end = platform::time::tick_count_ms() + kPinWaitMs;
    while (!settled() && !stop.stop_requested() && platform::time::tick_count_ms() < end)
        platform::sleep_unless_stopped(stop, 10);
}

// Processor 0's or 1's workload ended or was stopped by somebody else.
bool WorkloadLost(std::uint32_t processor) {
    WorkloadState state = processor < 2 ? WorkloadStateOf(processor) : WorkloadState::None;
    return state == WorkloadState::Ended || state == WorkloadState::Stopped;
}

// A workload of the column that ended or was stopped by somebody else: its processor falls to
// idle, which is no throttle. Its results line; none while each of them runs.
std::optional<std::string> LostWorkload(std::uint32_t column) {
    for (std::uint32_t p = 0; p < 2; ++p) {
        if (column != p && column != 2) continue;
        if (!WorkloadLost(p)) continue;
        bool ended = WorkloadStateOf(p) == WorkloadState::Ended;  // a stopped one may end since
        return Stamp(FormatText("  workload of processor %d %s", static_cast<int>(p),
                                ended ? "ended" : "stopped"));
    }
    return std::nullopt;
}

// Holds a level for `ms`, or until `cut` (the poll's throttle event) is signalled, the run is
// stopped or a workload of the column is lost; the lost one's line, if one is.
constexpr std::uint32_t kHoldSliceMs = 50;
std::optional<std::string> HoldLevel(const std::stop_token& stop, std::uint32_t column,
                                     platform::Event* cut, std::uint32_t ms) {
    std::uint64_t end = platform::time::tick_count_ms() + ms;
    while (!stop.stop_requested()) {
        if (auto lost = LostWorkload(column)) return lost;
        std::uint64_t now = platform::time::tick_count_ms();
        if (now >= end) break;
        auto slice = static_cast<std::uint32_t>(std::min<std::uint64_t>(kHoldSliceMs, end - now));
        if (cut) {
            if (cut->wait(slice) == platform::WaitResult::Signaled) break;
        } else {
            platform::sleep_unless_stopped(stop, slice);
        }
    }
    return std::nullopt;
}

void StopColumn(std::uint32_t column) {
    const BurnixEntries* burnix = BoundBurnix();
    if (!burnix) return;
    if (column == 0 || column == 2) burnix->Stop(0);
    if (column == 1 || column == 2) burnix->Stop(1);
}

// What one poll of the polling thread has read so far: the log's row and the views' readings,
// filled by the steps and published once at its end.
struct TestPoll {
    explicit TestPoll(std::uint32_t processors)
        : count(processors), level(g_LevelsSignalled), readings(NewReadings(processors)) {
        sample.hour = readings.hour, sample.minute = readings.minute,
        sample.second = readings.second;
    }
    std::uint32_t count;
    // Taken before the reading: one that began before a level was signalled is not the level's.
    std::uint32_t level;
    Readings readings;
    MonitorSample sample;
    std::array<ProcessorReading, MaxProcessors> read;
};

}  // namespace

struct TestPoller::State {
    std::shared_ptr<RunGuard> run;
    std::array<std::uint32_t, MaxProcessors> last{};
    std::array<std::uint32_t, MaxProcessors> level_of_last{};
    std::array<int, 2> dts{};

    void ReportZoneTemperature(TestPoll& poll);
    void ReportDigitalTemperatures(TestPoll& poll);
    void ReportDutyChanges(TestPoll& poll);
    void ReportThermalMonitors(TestPoll& poll);
    void ReportFrequencies(TestPoll& poll);
    void Publish(TestPoll& poll);
};

TestPoller::TestPoller(std::shared_ptr<RunGuard> run) : state_(std::make_unique<State>()) {
    state_->run = std::move(run);
}
TestPoller::~TestPoller() = default;

void TestPoller::SetUp() {
    State& st = *state_;
    RunGuard& g = *st.run;
    st.level_of_last.fill(g_LevelsSignalled);
    for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) st.last[i] = GetProcessorFreq(i);
    for (std::uint32_t i = 0; i < std::min(ProcessorsInTables(), 2u); ++i) {
        std::optional<int> temp = DigitalTemperature(i);
        g.Emit([&] { ShowDts(i, temp); });
        if (temp) st.dts[i] = *temp;
    }
    MarkThermalMonitors(g);
}

void TestPoller::Poll() {
    State& st = *state_;
    TestPoll poll(ProcessorsInTables());
    st.ReportZoneTemperature(poll);
    st.ReportDigitalTemperatures(poll);
    st.ReportDutyChanges(poll);
    st.ReportThermalMonitors(poll);
    st.ReportFrequencies(poll);
    st.Publish(poll);
}

void TestPoller::State::ReportZoneTemperature(TestPoll& poll) {
    if (!ReadThermalZones()) return;
    int degrees = ZoneDegrees();
    run->Emit([&] { ShowZoneTemperature(degrees); });
    AddZoneReadings(poll.readings);
}

void TestPoller::State::ReportDigitalTemperatures(TestPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        std::optional<int> temp = poll.read[i].dts_c = DigitalTemperature(i);
        run->Emit([&] { ShowDts(i, temp); });
        if (i < 2 && temp) dts[i] = *temp;
    }
}

// A change of the duty value is a throttle.
void TestPoller::State::ReportDutyChanges(TestPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        std::uint32_t d = poll.read[i].duty = ReadDuty(i);
        if (d != g_DutyValue[i]) {
            run->Emit([&] {
                AppendResult(
                    1, Stamp(FormatText("  Duty Cycle value change for processor %d: 0x%x -> 0x%x",
                                        static_cast<int>(i), g_DutyValue[i].load(), d)));
                g_DutyValue[i] = d;
            });
            if (d) g_DutyCycleDetected = 1;
        }
        std::lock_guard lock(g_Shared.lock);
        g_Shared.last_duty[i] = d;
        poll.sample.duty = d;
    }
}

void TestPoller::State::ReportThermalMonitors(TestPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        bool active = poll.read[i].thermal_monitor = ReadThermalMonitor(i);
        if (active) {
            run->Emit([&] { AppendResult(1, Stamp("  Thermal Monitor detected")); });
            g_ThermalMonitorDetected = 1;
        }
        run->Emit([&] { ShowThermalMonitor(i, active); });
    }
}

// A fall of more than 50 MHz from the level's own first reading is a throttle.
void TestPoller::State::ReportFrequencies(TestPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        std::uint32_t f = poll.read[i].mhz = GetProcessorFreq(i);
        if (poll.level != level_of_last[i]) {
            level_of_last[i] = poll.level;  // the level's first reading: its baseline
            last[i] = f;
        } else if (!FrequencyMatches(last[i], f)) {
            run->Emit([&] {
                AppendResult(1, Stamp(FormatText("  Processor Frequency: %dMHz -> %dMHz",
                                                 static_cast<int>(last[i]), static_cast<int>(f))));
            });
            // A processor whose workload was lost falls to idle: the run ends on that, and the
            // fall is no throttle.
            if (f + 50 < last[i] && !WorkloadLost(i)) g_FreqDropDetected = 1;
            last[i] = f;
        }
        {
            std::lock_guard lock(g_Shared.lock);
            g_Shared.last_mhz[i] = f;
        }
        if (i < 2) poll.sample.mhz[i] = f;
        run->Emit([&] { ShowFrequency(i, f); });
    }
}

void TestPoller::State::Publish(TestPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i)
        poll.readings.processors[i] = ForFeed(poll.read[i]);
    poll.sample.dts[0] = dts[0];
    poll.sample.dts[1] = dts[1];
    if (LoggingOn()) run->Emit([&] { WriteLogLine(SampleLine(poll.sample)); });
    run->Emit([&] { PublishReadings(poll.readings); });
}

namespace {

// With the poll option the thread polls when the run signals MonitorEvent and reports through
// ThrotEvent; without it there are no events and it polls each poll period.
void PollFunction(std::stop_token stop, std::shared_ptr<RunGuard> guard, bool poll,
                  std::uint32_t poll_ms) {
    RunScope scope(*guard);
    platform::CreatedEvent monitor, throttle;
    if (poll) {
        monitor = platform::create_event("MonitorEvent", true, false);
        throttle = platform::create_event("ThrotEvent", true, false);
    }
    TestPoller poller(guard);
    poller.SetUp();
    while (!stop.stop_requested()) {
        if (monitor.event && !WaitEvent(*monitor.event, stop, std::nullopt)) break;
        poller.Poll();
        if ((g_FreqDropDetected || g_ThermalMonitorDetected || g_DutyCycleDetected) &&
            throttle.event)
            throttle.event->set();
        platform::sleep_unless_stopped(stop, poll_ms);
    }
}

// One pass of a test over the selected levels: what its steps share.
struct TestRun {
    TestRun(const std::stop_token& stop_token, std::shared_ptr<RunGuard> run_guard,
            bool poll_option)
        : stop(stop_token), guard(std::move(run_guard)), g(*guard), poll(poll_option) {}
    const std::stop_token& stop;
    std::shared_ptr<RunGuard> guard;
    RunGuard& g;
    bool poll;
    std::uint32_t duration = 0, interval_ms = 0;
    std::array<std::uint32_t, MaxProcessors> initial_mhz{}, last_mhz{};
    bool looped = false;   // the pass went to its end or to a throttled level
    bool started = false;  // a level's workloads were started
    std::uint32_t row = 0, column = 0, last_row = 0, last_column = 0;
    int initial_temp = 0, latest_temp = 0;
    std::optional<double> level_clock_s;  // the machine's clock as the level's workloads start
    std::unique_ptr<platform::Event> throttle, monitor;

    void Append(const std::string& line) {
        g.Emit([&] { AppendResult(1, line); });
    }
    const WorkloadLevel& Level() const { return WorkloadLevelTable[row]; }
    bool Signalled() const { return throttle && monitor; }
};

void AnnounceTest(TestRun& run) {
    run.duration = TestDurationSeconds(ReadFlags(g_Settings.TestFlags));
    run.interval_ms = run.duration * 1000;
    run.Append("Testing: Default Configuration:");
    run.Append(Stamp("  ** Test Starts **"));
    run.Append(FormatText("Test Interval: %d seconds", static_cast<int>(run.duration)));
}

bool CheckFrequencies(TestRun& run) {
    for (std::uint32_t j = 0; j < ProcessorsInTables(); ++j) {
        std::uint32_t f = GetProcessorFreq(j);
        if (f == 0) {
            TraceMessage("GetProcessorFreq() failed");
            Box("Unable to read the processor frequency\r\nThis test will abort\r\n\r\nPlease exit and restart the tool to fix this problem.");
            return false;
        }
        run.initial_mhz[j] = run.last_mhz[j] = f;
        {
            std::lock_guard lock(g_Shared.lock);
            g_Shared.last_mhz[j] = f;
        }
        run.g.Emit([&] { ShowFrequency(j, f); });
    }
    return true;
}

bool CheckModulationOff(TestRun&) {
    for (std::uint32_t j = 0; j < ProcessorsInTables(); ++j) {
        std::uint32_t d = 0;
        if (!GetThrottle(&d, j, true)) {
            TraceMessage("GetThrottle() failed\n");
            Box("Unable to read the On Demand Clock Modulation registers\r\nThis test will abort");
            return false;
        }
        if (d != 0) {
            TraceMessage("Processor throttling before test starts");
            Box("The processor is throttled prior to the test starting.\r\nPlease select another profile and restart the test.\r\nThis test will abort.");
            return false;
        }
        g_DutyValue[j] = 0;
        std::lock_guard lock(g_Shared.lock);
        g_Shared.last_duty[j] = 0;
    }
    return true;
}

void ReadInitialTemperature(TestRun& run) {
    if (CycleTestInfinitely) return;
    if (ReadThermalZones()) {
        run.initial_temp = ZoneDegrees();
        run.Append(FormatText("InitialTemp: %d°C", run.initial_temp));
        run.g.Emit([&] { ShowZoneTemperature(run.initial_temp); });
    } else {
        run.Append("No temperature reading");
    }
}

// With the poll option the run and the polling thread talk through two events.
void StartPolling(TestRun& run) {
    if (run.poll) {
        run.throttle = platform::create_event("ThrotEvent", true, false).event;
        run.monitor = platform::create_event("MonitorEvent", true, false).event;
    }
    if (!run.Signalled()) TraceMessage("RunTest: CreateEvent failed\n");
    bool no_poll_thread = false;
    {
        std::lock_guard lock(g_ThreadsLock);
        if (!g_PollThread) {
            g_PollThread = platform::start_thread(
                "kelvo test poll",
                [guard = run.guard, poll = run.poll, poll_ms = ReadFlags(g_Settings.PollPeriod)](
                    std::stop_token s) { PollFunction(s, guard, poll, poll_ms); });
            no_poll_thread = !g_PollThread;
        }
    }
    if (no_poll_thread) run.Append("Error creating polling thread - test will continue");
}

// The workloads stopped and the next selected cell taken; false when the run is stopped or
// every cell has run.
bool NextLevel(TestRun& run) {
    if (run.stop.stop_requested()) return false;
    TraceMessage("Calling BurnixStop()");
    StopColumn(2);
    if (!NextCell(TestOrder, run.row, run.column)) {
        run.g.Emit([&] {
            if (g_MainDlg) g_MainDlg->set_position(IDC_TEST_PROGRESS, 100);
        });
        run.looped = true;
        return false;
    }
    run.last_row = run.row;
    run.last_column = run.column;
    return true;
}

// The level's power set and its workloads started, waited for until they run.
bool StartLevel(TestRun& run) {
    const WorkloadLevel& level = run.Level();
    if (const BurnixEntries* burnix = BoundBurnix();
        burnix && burnix->SetPowerLevel(level.PowerLevel) != 0) {
        TraceMessage("BurnixSetPowerLevel failed - aborting\n");
        Box("Test unable to set the initial workload\r\nThis test will abort");
        return false;
    }
    if (IdleBetweenWorkloads && g_MainDlg && g_MainDlg->m_WorkloadHasRun) {
        run.Append(Stamp("  Idle cycle..."));
        platform::sleep_unless_stopped(run.stop, run.interval_ms);
    }
    run.Append(Stamp(FormatText("  Workload power level: %s", level.Name)));
    TraceMessage("Calling BurnixStart()");
    run.level_clock_s = platform::machine_clock_seconds();
    StartColumn(run.g, run.column);
    run.g.Emit([&] {
        PublishEvent(FeedEventKind::LevelStarted, level.Name, ColumnProcessor(run.column));
    });
    run.started = true;
    run.g.Emit([] {
        if (g_MainDlg) g_MainDlg->m_WorkloadHasRun = true;
    });
    WaitUntilColumnRuns(run.stop, run.column);
    return true;
}

// Holds the level for its interval; with the events the polling thread watches it meanwhile.
std::optional<std::string> HoldPolledLevel(TestRun& run) {
    if (!run.Signalled()) return HoldLevel(run.stop, run.column, nullptr, run.interval_ms);
    g_FreqDropDetected = g_ThermalMonitorDetected = g_DutyCycleDetected = 0;
    ++g_LevelsSignalled;
    run.monitor->set();
    std::optional<std::string> lost =
        HoldLevel(run.stop, run.column, run.throttle.get(), run.interval_ms);
    run.throttle->reset();
    run.monitor->reset();
    return lost;
}

// Without the events the run reads the modulation, the Thermal Monitor and the frequency itself.
bool ModulationEngaged(TestRun& run) {
    bool engaged = false;
    for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) {
        std::uint32_t d = 0;
        if (!GetThrottle(&d, i, true))
            run.Append("Error reading On Demand Clock Modulation registers\n");
        if (d) engaged = true;
        std::lock_guard lock(g_Shared.lock);
        g_Shared.last_duty[i] = d;
    }
    return engaged;
}

bool ThermalMonitorsActive(TestRun& run) {
    bool any = false;
    for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) {
        bool active = ReadThermalMonitor(i);
        if (active) {
            run.Append(Stamp(
                FormatText("  Thermal Monitor detected for processor %d", static_cast<int>(i))));
            any = true;
        }
        run.g.Emit([&] { ShowThermalMonitor(i, active); });
    }
    return any;
}

void ReportFrequencyChanges(TestRun& run, bool throttled) {
    for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) {
        std::uint32_t f = GetProcessorFreq(i);
        if (!FrequencyMatches(run.last_mhz[i], f)) {
            run.Append(Stamp(FormatText("  Processor Frequency: %dMHz -> %dMHz",
                                        static_cast<int>(run.last_mhz[i]), static_cast<int>(f))));
            run.Append(Stamp(FormatText("  On Demand Clock Modulation Detected [Processor %d]: %s",
                                        static_cast<int>(i), throttled ? "Yes" : "No")));
            run.last_mhz[i] = f;
        }
        {
            std::lock_guard lock(g_Shared.lock);
            g_Shared.last_mhz[i] = f;
        }
        run.g.Emit([&] { ShowFrequency(i, f); });
    }
}

bool CheckLevelItself(TestRun& run) {
    bool throttled = ModulationEngaged(run);
    throttled = ThermalMonitorsActive(run) || throttled;
    ReportFrequencyChanges(run, throttled);
    return throttled;
}

// Whether the level throttled; none when the run was stopped or lost a workload.
std::optional<bool> HoldAndJudgeLevel(TestRun& run) {
    std::optional<std::string> lost = HoldPolledLevel(run);
    if (run.stop.stop_requested()) return std::nullopt;
    // Looked at again before the level is judged: a fall the poll saw may be a lost workload's,
    // and that ends the test without a verdict.
    if (!lost) lost = LostWorkload(run.column);
    if (lost) {
        run.Append(*lost);
        return std::nullopt;
    }
    if (run.Signalled())
        return g_FreqDropDetected || g_ThermalMonitorDetected || g_DutyCycleDetected;
    return CheckLevelItself(run);
}

// The temperatures after the level, the progress, the graph's events; then on to the next cell.
void ReportLevelEnd(TestRun& run, bool throttled) {
    const WorkloadLevel& level = run.Level();
    if (!CycleTestInfinitely && ReadThermalZones()) {
        run.latest_temp = ZoneDegrees();
        run.Append(Stamp(FormatText("  CurrentTemp: %d°C", run.latest_temp)));
        run.g.Emit([&] { ShowZoneTemperature(run.latest_temp); });
    }
    ReportDts(run.g, Stamp("  Current"));
    run.g.Emit([&] {
        if (g_MainDlg)
            g_MainDlg->set_position(IDC_TEST_PROGRESS,
                                    g_MainDlg->position(IDC_TEST_PROGRESS) + g_ProgressStep);
    });
    std::optional<ThrottleMechanism> why;
    if (throttled)
        why = LevelThrottleMechanism(ColumnProcessor(run.column), ProcessorsInTables(),
                                     run.level_clock_s);
    run.g.Emit([&] {
        PublishEvent(FeedEventKind::LevelStopped, level.Name, ColumnProcessor(run.column));
        if (throttled)
            PublishEvent(FeedEventKind::ThrottleFound, level.Name, ColumnProcessor(run.column),
                         why);
    });
    if (TestOrder == 1)
        ++run.row;
    else
        ++run.column;
}

void RunLevels(TestRun& run) {
    while (NextLevel(run) && StartLevel(run)) {
        std::optional<bool> throttled = HoldAndJudgeLevel(run);
        if (!throttled) return;
        ReportLevelEnd(run, *throttled);
        if (*throttled) {
            run.looped = true;
            return;
        }
    }
}

void ReportSummary(TestRun& run) {
    std::lock_guard lock(g_Shared.lock);
    const int count = static_cast<int>(ProcessorsInTables());
    run.Append(Stamp("  ** Test Ends **"));
    run.Append("================================================");
    run.Append("Test Results: Default Configuration:");
    run.Append(FormatText("Temp: Initial: %d°C  Final: %d°C", run.initial_temp, run.latest_temp));
    for (int p = 0; p < 2; ++p)
        run.Append(FormatText("Processor Speed [Processor %d]: Initial: %dMHz  Final: %dMHz", p,
                              static_cast<int>(p < count ? run.initial_mhz[p] : 0),
                              static_cast<int>(p < count ? g_Shared.last_mhz[p] : 0)));
    for (int p = 0; p < 2; ++p)
        run.Append(FormatText("Throttle Setting [Processor %d]: Initial: 0x%x  Final: 0x%x", p, 0u,
                              p < count ? g_Shared.last_duty[p] : 0u));
    run.Append(FormatText("Workload level: %s", WorkloadLevelTable[run.last_row].Name));
    run.Append("================================================");
}

// The summary of a finite pass that ran to its end or to a throttle; the workloads stopped.
void FinishTest(TestRun& run) {
    if (run.looped && !CycleTestInfinitely) ReportSummary(run);
    TraceMessage("Calling BurnixStop()");
    StopColumn(run.started ? run.last_column : 0);
    run.throttle.reset();
    run.monitor.reset();
}

void RunTest(const std::stop_token& stop, std::shared_ptr<RunGuard> guard, bool poll) {
    TestRun run(stop, std::move(guard), poll);
    AnnounceTest(run);
    if (CheckFrequencies(run) && CheckModulationOff(run)) {
        ReadInitialTemperature(run);
        ReportDts(run.g, "Initial");
        MarkThermalMonitors(run.g);
        StartPolling(run);
        RunLevels(run);
    }
    FinishTest(run);
}

void TestThread(std::stop_token stop, std::shared_ptr<RunGuard> guard) {
    RunScope scope(*guard);
    bool first = true;
    while (!stop.stop_requested()) {
        if (first) ApplyDefaultOspmSettings();
        first = false;
        RunTest(stop, guard, ReadFlags(g_Settings.TestFlags) & PollForChanges);
        if (stop.stop_requested()) return;
        if (!CycleTestInfinitely) {
            // A finite run ends its test: Stop Test runs on the GUI thread, once, for this very
            // test (a user's Stop that came first has ended it already), and leaves the final
            // readings and the bar where the run left them.
            if (auto* fe = platform::ui::front_end())
                fe->post([guard] {
                    if (g_Running && g_Guard == guard && !guard->Stopped()) StopTest(true);
                });
            return;
        }
        platform::debug::output(FormatText("CycleTestInfinitely: %d", 1));
        platform::debug::output("Exiting Thread....\n");
        guard->Emit([] {
            if (g_MainDlg) g_MainDlg->set_position(IDC_TEST_PROGRESS, 0);
        });
    }
}

void StopPollThread() {
    std::unique_ptr<platform::Thread> poll;
    {
        std::lock_guard lock(g_ThreadsLock);
        poll = std::move(g_PollThread);
    }
    poll.reset();  // asks it to stop and waits: it waits for nothing of ours
}

}  // namespace

bool NextCell(std::uint32_t order, std::uint32_t& row, std::uint32_t& column) {
    for (;;) {
        if (order == 1) {
            if (column > 2) return false;
            for (; row < g_LevelCount; ++row)
                if (WorkloadLevelTable[row].Selected[column]) return true;
            row = 0;
            ++column;
        } else {
            if (row >= g_LevelCount) return false;
            for (; column < 3; ++column)
                if (WorkloadLevelTable[row].Selected[column]) return true;
            column = 0;
            ++row;
        }
    }
}

void SetupTestProgress(std::uint32_t) {
    int n = 0;
    for (std::uint32_t r = 0; r < g_LevelCount; ++r)
        for (auto cell : WorkloadLevelTable[r].Selected) n += cell != 0;
    g_ProgressStep = n ? 100 / n : 0;
    if (g_MainDlg) g_MainDlg->set_position(IDC_TEST_PROGRESS, 0);
}

void StopTestThreads() {
    if (g_Guard) g_Guard->Stop();
    StopPollThread();
    std::unique_ptr<platform::Thread> test;
    {
        std::lock_guard lock(g_ThreadsLock);
        test = std::move(g_TestThread);
    }
    test.reset();
}

int StartStopTest() {
    if (g_Running) {
        StopTest(false);
        return 1;
    }
    g_Running = true;
    CWorkloadPrefsDlg dialog;
    auto* fe = platform::ui::front_end();
    int result = fe ? fe->run_modal(dialog) : 0;
    if (result != platform::ui::kIdOk || !g_SelectionMade) {
        g_Running = false;
        return 1;
    }
    SetupTestProgress(ReadFlags(g_Settings.TestFlags));
    if (g_MainDlg) g_MainDlg->set_text(IDC_START_STOP, "&Stop Test");
    StopTestThreads();
    if (g_MainDlg) g_MainDlg->set_position(IDC_TEST_PROGRESS, 0);
    g_Guard = std::make_shared<RunGuard>();
    PublishEvent(FeedEventKind::TestStarted);
    std::lock_guard lock(g_ThreadsLock);
    g_TestThread = platform::start_thread(
        "kelvo test run", [guard = g_Guard](std::stop_token s) { TestThread(s, guard); });
    if (!g_TestThread) AppendResult(1, "Test routine failed to initialize");  // Stop still works
    return 1;
}

void StopTest(bool run_ended) {
    g_Running = false;
    if (g_Guard) g_Guard->Stop();  // from here the test writes and starts nothing
    PublishEvent(FeedEventKind::TestStopped);
    if (!ApplyDefaultOspmSettings())
        platform::ui::message_box(
            {true, ToolCaption,
             "Unable to restore the default Thermal Performance settings\r\nPlease reboot the system to restore.",
             platform::ui::Buttons::Ok, platform::ui::Icon::None});
    if (g_MainDlg) g_MainDlg->m_WorkloadHasRun = false;
    StopWorkload(0);
    if (g_ProcessorInfo.DualCore) StopWorkload(1);
    if (g_MainDlg) g_MainDlg->set_text(IDC_START_STOP, "&Start Test");
    StopTestThreads();
    if (run_ended || !g_MainDlg) return;
    if (g_MainDlg->position(IDC_TEST_PROGRESS) != 100)
        g_MainDlg->set_position(IDC_TEST_PROGRESS, 0);
    ClearPanels();
}

void ResetWorkloadTestState() {
    StopTestThreads();
    g_Guard.reset();
    g_FreqDropDetected = g_ThermalMonitorDetected = g_DutyCycleDetected = 0;
    g_ProgressStep = 0;
}
