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

// One pass over the selected levels.
void RunTest(const std::stop_token& stop, std::shared_ptr<RunGuard> guard, bool poll) {
    RunGuard& g = *guard;
    auto append = [&](const std::string& line) { g.Emit([&] { AppendResult(1, line); }); };
    std::uint32_t duration = TestDurationSeconds(ReadFlags(g_Settings.TestFlags));
    std::uint32_t interval_ms = duration * 1000;
    append("Testing: Default Configuration:");
    append(Stamp("  ** Test Starts **"));
    append(FormatText("Test Interval: %d seconds", static_cast<int>(duration)));
    std::array<std::uint32_t, MaxProcessors> initial_mhz{}, last_mhz{};
    bool looped = false;
    std::uint32_t last_row = 0, last_column = 0;
    bool started = false;
    int initial_temp = 0, latest_temp = 0;
    std::unique_ptr<platform::Event> throttle, monitor;
    auto finish = [&] {
        bool cycle = CycleTestInfinitely != 0;
        if (looped && !cycle) {
            std::lock_guard lock(g_Shared.lock);
            append(Stamp("  ** Test Ends **"));
            append("================================================");
            append("Test Results: Default Configuration:");
            append(FormatText("Temp: Initial: %d°C  Final: %d°C", initial_temp, latest_temp));
            for (int p = 0; p < 2; ++p)
                append(FormatText(
                    "Processor Speed [Processor %d]: Initial: %dMHz  Final: %dMHz", p,
                    static_cast<int>(p < static_cast<int>(ProcessorsInTables()) ? initial_mhz[p]
                                                                                : 0),
                    static_cast<int>(
                        p < static_cast<int>(ProcessorsInTables()) ? g_Shared.last_mhz[p] : 0)));
            for (int p = 0; p < 2; ++p)
                append(FormatText(
                    "Throttle Setting [Processor %d]: Initial: 0x%x  Final: 0x%x", p, 0u,
                    p < static_cast<int>(ProcessorsInTables()) ? g_Shared.last_duty[p] : 0u));
            append(FormatText("Workload level: %s", WorkloadLevelTable[last_row].Name));
            append("================================================");
        }
        TraceMessage("Calling BurnixStop()");
        StopColumn(started ? last_column : 0);
        throttle.reset();
        monitor.reset();
    };
    for (std::uint32_t j = 0; j < ProcessorsInTables(); ++j) {
        std::uint32_t f = GetProcessorFreq(j);
        if (f == 0) {
            TraceMessage("GetProcessorFreq() failed");
            Box("Unable to read the processor frequency\r\nThis test will abort\r\n\r\nPlease exit and restart the tool to fix this problem.");
            return finish();
        }
        initial_mhz[j] = last_mhz[j] = f;
        {
            std::lock_guard lock(g_Shared.lock);
            g_Shared.last_mhz[j] = f;
        }
        g.Emit([&] { ShowFrequency(j, f); });
    }
    for (std::uint32_t j = 0; j < ProcessorsInTables(); ++j) {
        std::uint32_t d = 0;
        if (!GetThrottle(&d, j, true)) {
            TraceMessage("GetThrottle() failed\n");
            Box("Unable to read the On Demand Clock Modulation registers\r\nThis test will abort");
            return finish();
        }
        if (d != 0) {
            TraceMessage("Processor throttling before test starts");
            Box("The processor is throttled prior to the test starting.\r\nPlease select another profile and restart the test.\r\nThis test will abort.");
            return finish();
        }
        g_DutyValue[j] = 0;
        std::lock_guard lock(g_Shared.lock);
        g_Shared.last_duty[j] = 0;
    }
    if (!CycleTestInfinitely) {
        if (ReadThermalZones()) {
            initial_temp = ZoneDegrees();
            append(FormatText("InitialTemp: %d°C", initial_temp));
            g.Emit([&] { ShowZoneTemperature(initial_temp); });
        } else {
            append("No temperature reading");
        }
    }
    ReportDts(g, "Initial");
    MarkThermalMonitors(g);
    if (poll) {
        throttle = platform::create_event("ThrotEvent", true, false).event;
        monitor = platform::create_event("MonitorEvent", true, false).event;
    }
    if (!throttle || !monitor) TraceMessage("RunTest: CreateEvent failed\n");
    bool no_poll_thread = false;
    {
        std::lock_guard lock(g_ThreadsLock);
        if (!g_PollThread) {
            g_PollThread = platform::start_thread(
                [guard, poll, poll_ms = ReadFlags(g_Settings.PollPeriod)](std::stop_token s) {
                    PollFunction(s, guard, poll, poll_ms);
                });
            no_poll_thread = !g_PollThread;
        }
    }
    if (no_poll_thread) append("Error creating polling thread - test will continue");
    std::uint32_t row = 0, column = 0;
    for (;;) {
        if (stop.stop_requested()) return finish();
        TraceMessage("Calling BurnixStop()");
        StopColumn(2);
        if (!NextCell(TestOrder, row, column)) {
            g.Emit([&] {
                if (g_MainDlg) g_MainDlg->set_position(IDC_TEST_PROGRESS, 100);
            });
            looped = true;
            break;
        }
        last_row = row;
        last_column = column;
        const WorkloadLevel& level = WorkloadLevelTable[row];
        if (const BurnixEntries* burnix = BoundBurnix();
            burnix && burnix->SetPowerLevel(level.PowerLevel) != 0) {
            TraceMessage("BurnixSetPowerLevel failed - aborting\n");
            Box("Test unable to set the initial workload\r\nThis test will abort");
            return finish();
        }
        if (IdleBetweenWorkloads && g_MainDlg && g_MainDlg->m_WorkloadHasRun) {
            append(Stamp("  Idle cycle..."));
            platform::sleep_unless_stopped(stop, interval_ms);
        }
        append(Stamp(FormatText("  Workload power level: %s", level.Name)));
        TraceMessage("Calling BurnixStart()");
        StartColumn(g, column);
        g.Emit([&] {
            PublishEvent(FeedEventKind::LevelStarted, level.Name, ColumnProcessor(column));
        });
        started = true;
        g.Emit([] {
            if (g_MainDlg) g_MainDlg->m_WorkloadHasRun = true;
        });
        WaitUntilColumnRuns(stop, column);
        std::optional<std::string> lost;
        if (throttle && monitor) {
            g_FreqDropDetected = g_ThermalMonitorDetected = g_DutyCycleDetected = 0;
            ++g_LevelsSignalled;
            monitor->set();
            lost = HoldLevel(stop, column, throttle.get(), interval_ms);
            throttle->reset();
            monitor->reset();
        } else {
            lost = HoldLevel(stop, column, nullptr, interval_ms);
        }
        if (stop.stop_requested()) return finish();
        // Looked at again before the level is judged: a fall the poll saw may be a lost
        // workload's, and that ends the test without a verdict.
        if (!lost) lost = LostWorkload(column);
        if (lost) {
            append(*lost);
            return finish();
        }
        bool throttled = false;
        if (throttle && monitor) {
            throttled = g_FreqDropDetected || g_ThermalMonitorDetected || g_DutyCycleDetected;
        } else {
            for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) {
                std::uint32_t d = 0;
                if (!GetThrottle(&d, i, true))
                    append("Error reading On Demand Clock Modulation registers\n");
                if (d) throttled = true;
                std::lock_guard lock(g_Shared.lock);
                g_Shared.last_duty[i] = d;
            }
            for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) {
                bool active = ReadThermalMonitor(i);
                if (active) {
                    append(Stamp(FormatText("  Thermal Monitor detected for processor %d",
                                            static_cast<int>(i))));
                    throttled = true;
                }
                g.Emit([&] { ShowThermalMonitor(i, active); });
            }
            for (std::uint32_t i = 0; i < ProcessorsInTables(); ++i) {
                std::uint32_t f = GetProcessorFreq(i);
                if (!FrequencyMatches(last_mhz[i], f)) {
                    append(Stamp(FormatText("  Processor Frequency: %dMHz -> %dMHz",
                                            static_cast<int>(last_mhz[i]), static_cast<int>(f))));
                    append(
                        Stamp(FormatText("  On Demand Clock Modulation Detected [Processor %d]: %s",
                                         static_cast<int>(i), throttled ? "Yes" : "No")));
                    last_mhz[i] = f;
                }
                {
                    std::lock_guard lock(g_Shared.lock);
                    g_Shared.last_mhz[i] = f;
                }
                g.Emit([&] { ShowFrequency(i, f); });
            }
        }
        if (!CycleTestInfinitely && ReadThermalZones()) {
            latest_temp = ZoneDegrees();
            append(Stamp(FormatText("  CurrentTemp: %d°C", latest_temp)));
            g.Emit([&] { ShowZoneTemperature(latest_temp); });
        }
        ReportDts(g, Stamp("  Current"));
        g.Emit([&] {
            if (g_MainDlg)
                g_MainDlg->set_position(IDC_TEST_PROGRESS,
                                        g_MainDlg->position(IDC_TEST_PROGRESS) + g_ProgressStep);
        });
        g.Emit([&] {
            PublishEvent(FeedEventKind::LevelStopped, level.Name, ColumnProcessor(column));
            if (throttled)
                PublishEvent(FeedEventKind::ThrottleFound, level.Name, ColumnProcessor(column));
        });
        if (TestOrder == 1)
            ++row;
        else
            ++column;
        if (throttled) {
            looped = true;
            break;
        }
    }
    finish();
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
    g_TestThread =
        platform::start_thread([guard = g_Guard](std::stop_token s) { TestThread(s, guard); });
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
