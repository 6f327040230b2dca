#include "app/cli_run.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/cli_csv.h"
#include "app/cli_json.h"
#include "app/cli_log_export.h"
#include "app/cli_output.h"
#include "app/cli_plot.h"
#include "app/cli_progress.h"
#include "app/cli_test_selection.h"
#include "app/cli_verdict.h"
#include "app/machine_names.h"
#include "app/metrics_export.h"
#include "app/monitor_app.h"
#include "app/shared_state.h"
#include "app/tool_entries.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/os.h"
#include "platform/sim/machine.h"
#include "platform/thread.h"
#include "platform/ui/console_front_end.h"
#include "platform/ui/window_registry.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/data_log.h"
#include "sensing/log_reader.h"
#include "sensing/played_event_watch.h"
#include "sensing/readings_feed.h"
#include "shared/settings.h"

namespace {

using namespace platform::ui;

// Ctrl-C, a terminate signal, or a reader gone from standard output: the run ends as the
// window's close box ends it. Global, since the signal thread outlives any run.
struct StopRequest {
    std::mutex lock;
    std::condition_variable changed;
    bool interrupted = false;
    int interrupt_status = CliExitInterrupted;  // the first request's
    std::string interrupt_name;                 // "SIGTERM"; empty: the reader went away
    bool timed_out = false;
    bool run_over = false;

    void Interrupt(int status = CliExitInterrupted, std::string_view name = {}) {
        {
            std::lock_guard hold(lock);
            if (!interrupted && !timed_out) {
                interrupt_status = status;
                interrupt_name = name;
            }
            interrupted = true;
        }
        changed.notify_all();
        RequestMainWindowClose();
    }
    // --timeout ran out: the run ends as a signal ends it, with a status of its own.
    void TimeOut() {
        {
            std::lock_guard hold(lock);
            if (!interrupted) timed_out = true;
        }
        changed.notify_all();
        RequestMainWindowClose();
    }
    bool Interrupted() {
        std::lock_guard hold(lock);
        return interrupted || timed_out;
    }
    // How a test stopped before its end ends: 124 for --timeout, else 128 + the signal.
    int StoppedStatus() {
        std::lock_guard hold(lock);
        return timed_out ? CliExitTimedOut : interrupt_status;
    }
    std::string StoppedBy() {
        std::lock_guard hold(lock);
        if (timed_out) return "--timeout";
        return interrupt_name.empty() ? "standard output's reader going away" : interrupt_name;
    }
    // Waits `seconds` or until the run is over or interrupted; true when the time ran out.
    bool WaitFor(double seconds) {
        std::unique_lock hold(lock);
        return !changed.wait_for(hold, std::chrono::duration<double>(seconds),
                                 [&] { return interrupted || timed_out || run_over; });
    }
    void EndRun() {
        {
            std::lock_guard hold(lock);
            run_over = true;
        }
        changed.notify_all();
    }
};
StopRequest g_Stop;

// Follows the runs: their JSON lines, the test's progress line, and what the exit status is
// decided from.
class RunFollower : public ReadingsListener {
public:
    // The machine's scripted changes it tells are those that play from now on.
    RunFollower(CliOutput& out, PlayedEventSource played)
        : out_(out), played_(std::move(played)), names_(CurrentMachineNames()) {}

    // The test's plan, once its levels are chosen: from then on the progress line is drawn.
    void FollowPlan(const TestPlan& plan) {
        std::lock_guard hold(lock_);
        plan_ = plan;
    }
    void OnReadings(const Readings& readings) override {
        verdicts_.OnReadings(readings);
        if (out_.json()) {
            auto at = platform::time::local_time();
            // What played since the poll before comes before this poll's sample.
            if (auto played = played_.TakeNew())
                for (const auto& e : played->events)
                    out_.JsonLine(ScenarioJson(e, readings.tick_ms, at));
            out_.JsonLine(SampleJson(readings, at));
        }
        std::lock_guard hold(lock_);
        progress_.hottest_c.reset();
        for (const auto& p : readings.processors)
            if (p.dts_c && (!progress_.hottest_c || *p.dts_c > *progress_.hottest_c))
                progress_.hottest_c = p.dts_c;
        DrawProgress(readings.tick_ms);
    }
    void OnEvent(const FeedEvent& event) override {
        verdicts_.OnEvent(event);
        if (event.kind == FeedEventKind::TestStopped) WriteVerdicts();
        out_.JsonLine(EventJson(event, platform::time::local_time(), names_));
        std::lock_guard hold(lock_);
        switch (event.kind) {
            case FeedEventKind::TestStarted:
                test_start_ms_ = event.tick_ms;
                break;
            case FeedEventKind::LevelStarted:
                ++progress_.level;
                break;
            case FeedEventKind::LevelStopped:
                ++levels_done_;
                break;
            case FeedEventKind::ThrottleFound:
                throttled_.push_back(event.label);
                break;
            case FeedEventKind::TestStopped:
                plan_.reset();
                out_.Status("");
                RequestMainWindowClose();
                return;  // the console's test is over
            default:
                break;
        }
        DrawProgress(event.tick_ms);
    }
    std::size_t LevelsDone() {
        std::lock_guard hold(lock_);
        return levels_done_;
    }
    std::vector<std::string> Throttled() {
        std::lock_guard hold(lock_);
        return throttled_;
    }
    // The verdicts of the levels that ended so far.
    std::vector<LevelVerdict> Verdicts() const { return verdicts_.Levels(); }

private:
    // One line per level that ended and the first that throttled, as the test stops; in JSON
    // a verdict event per level, before the test_stopped event.
    void WriteVerdicts() {
        auto levels = verdicts_.Levels();
        if (levels.empty()) return;
        for (const auto& v : levels) {
            out_.Note(FormatVerdict(v));
            out_.JsonLine(VerdictJson(v, platform::time::local_time()));
        }
        out_.Note(FormatFinalVerdict(levels));
    }

    void DrawProgress(std::uint64_t now_ms) {
        if (!plan_ || !test_start_ms_) return;
        progress_.elapsed_s = now_ms > *test_start_ms_ ? (now_ms - *test_start_ms_) / 1000 : 0;
        out_.Status(ProgressText(*plan_, progress_));
    }

    CliOutput& out_;
    // Before the names: reading the machine for them may play the changes that were due.
    PlayedEventWatch played_;
    const MachineNames names_;
    VerdictRecorder verdicts_;
    std::mutex lock_;
    std::size_t levels_done_ = 0;
    std::vector<std::string> throttled_;
    std::optional<TestPlan> plan_;
    std::optional<std::uint64_t> test_start_ms_;
    TestProgress progress_;
};

// A path as it was given, for a message in the system's text.
std::string Given(const std::string& utf8) {
    return platform::utf8_to_cp1252(utf8).value_or(utf8);
}

// The log's path as the settings hold it. Empty: no log; none: it cannot be one.
std::optional<std::string> LogPath(const std::string& file, std::string& refusal) {
    if (file.empty()) return std::string();
    auto text = CliPath(file);
    if (!text || text->size() >= sizeof ToolSettings::LogFile) {
        refusal = "--log: the path cannot be a log file's: " + Given(file);
        return std::nullopt;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(platform::files::host_path(*text), ec)) {
        refusal = "--log: " + Given(file) + " is a folder; give the path of the log file to write";
        return std::nullopt;
    }
    return text;
}

// --csv's path in the system's text. Empty: none; nullopt: it cannot be one.
std::optional<std::string> CsvPath(const std::string& file, std::string& refusal) {
    if (file.empty()) return std::string();
    auto text = CliPath(file);
    std::error_code ec;
    if (!text) {
        refusal = "--csv: the path cannot be a file's: " + Given(file);
        return std::nullopt;
    }
    if (std::filesystem::is_directory(platform::files::host_path(*text), ec)) {
        refusal = "--csv: " + Given(file) + " is a folder; give the path of the file to write";
        return std::nullopt;
    }
    return text;
}

void Close(Dialog& main) {
    main.send({MessageKind::SysCommand, 0, kScClose});
}

// What happened in the window, for the exit status.
struct RunOutcome {
    bool log_refused = false;
    std::string csv_path;  // --csv, in the system's text; empty: none
    std::shared_ptr<CsvRecorder> csv;
    TestSelection selection;
    std::thread timer;    // ends the monitor after its duration
    std::thread timeout;  // ends the run after its --timeout
};

// Runs in the main window right after its start-up, as the user's first clicks.
void Drive(Dialog& main, const CliOptions& o, ConsoleFrontEnd& front_end, RunOutcome& outcome,
           CliOutput& out, RunFollower& follower) {
    if (o.timeout_seconds)
        outcome.timeout = std::thread([seconds = *o.timeout_seconds] {
            if (g_Stop.WaitFor(seconds)) g_Stop.TimeOut();
        });
    if (!o.log_file.empty() && o.command != CliCommand::Info) {
        main.send({MessageKind::Command, IDC_START_LOGGING});
        if (!LoggingOn()) {
            outcome.log_refused = true;
            CliError("--log: the log could not be opened");
            return Close(main);
        }
    }
    if (!outcome.csv_path.empty() && o.command != CliCommand::Info) {
        std::string refusal;
        outcome.csv = CsvRecorder::Open(outcome.csv_path, refusal);
        if (!outcome.csv) {
            outcome.log_refused = true;
            CliError("--csv: " + Given(o.csv_file) + " " + refusal);
            return Close(main);
        }
        AddReadingsListener(outcome.csv);
    }
    switch (o.command) {
        case CliCommand::Plot:  // drawn before any start-up
        case CliCommand::Log:   // converted before any start-up
        case CliCommand::Info:
            main.send({MessageKind::Command, ID_SHOW_OSPM_SETTINGS});
            return Close(main);
        case CliCommand::Test:
            front_end.expect_modal(IDD_WORKLOAD_PREFS, [&](Dialog& prefs) {
                outcome.selection = SelectTestLevels(prefs, o);
                if (!outcome.selection.error.empty()) return;
                const TestSelection& chosen = outcome.selection;
                TestPlan plan{
                    chosen.levels,       chosen.columns,
                    chosen.column_names, TestDurationSeconds(ReadFlags(g_Settings.TestFlags)),
                    o.idle_between,      o.cycle,
                    chosen.level_names};
                out.Note(PlanText(plan));
                follower.FollowPlan(plan);
            });
            main.send({MessageKind::Command, IDC_START_STOP});
            if (!outcome.selection.error.empty()) {
                CliError(outcome.selection.error);
                return Close(main);
            }
            break;
        case CliCommand::Monitor:
            if (o.monitor_seconds)
                outcome.timer = std::thread([seconds = *o.monitor_seconds] {
                    platform::name_this_thread("kelvo-cli timer");
                    if (g_Stop.WaitFor(seconds)) RequestMainWindowClose();
                });
            break;
    }
    if (g_Stop.Interrupted()) Close(main);  // before the window was up
}

int ExitStatus(const CliOptions& o, int app_status, const RunOutcome& outcome,
               RunFollower& follower) {
    if (app_status != 0) return CliExitRefused;
    if (!outcome.selection.error.empty()) return CliExitBadArguments;
    if (outcome.log_refused) return CliExitRefused;
    // Rows of the log were lost: the run did not give what was asked, whatever the test found.
    if (LogWriteFailed()) return CliExitRefused;
    if (o.command != CliCommand::Test) return CliExitOk;
    if (!follower.Throttled().empty()) return CliExitThrottled;
    if (outcome.selection.cells > 0 && follower.LevelsDone() >= outcome.selection.cells)
        return CliExitOk;
    return g_Stop.Interrupted() ? g_Stop.StoppedStatus() : CliExitRefused;
}

// What a test stopped before its end found so far, for the person or script that stopped it.
std::string PartialResultText(const RunOutcome& outcome, RunFollower& follower) {
    std::size_t done = follower.LevelsDone();
    std::string text = "Stopped by " + g_Stop.StoppedBy() + " after " + std::to_string(done) +
                       " of " + std::to_string(outcome.selection.cells) +
                       (outcome.selection.cells == 1 ? " interval" : " intervals") + ": ";
    auto throttled = follower.Throttled();
    if (throttled.empty()) return text + "none throttled so far";
    std::string names;
    for (const auto& level : throttled) names += (names.empty() ? "" : ", ") + level;
    return text + "throttled at " + names;
}

// log FILE --to csv|jsonl: the CSV log converted, on standard output, read twice and written
// row by row so that memory stays flat whatever the log's size. A pipe is refused: the rows'
// dates are worked out back from the file's time and its last row, which only a file read
// twice gives.
int RunLogExport(const CliOptions& o) {
    auto path = CliPath(o.log_input);
    if (!path) {
        CliError("log: cannot read " + Given(o.log_input));
        return CliExitRefused;
    }
    auto opened = platform::files::open_lines(*path);
    if (!opened.file) {
        std::string why = opened.refusal;
        if (why == "is not a regular file")
            why +=
                " (a pipe or a device): the rows' dates are worked out from the file's time "
                "and its last row, so the log is read twice; save it to a file first";
        CliError("log: " + Given(o.log_input) + " " + why);
        return CliExitRefused;
    }
    platform::files::LineFile& file = *opened.file;
    LogLines lines = [&file](const std::function<void(std::string_view, bool)>& line) {
        return file.each_line(line, LongestLogLine);
    };
    auto unreadable = [&] {
        CliError("log: " + Given(o.log_input) + " " + file.failure());
        return CliExitRefused;
    };
    auto survey = SurveyLog(lines);
    if (!survey) return unreadable();
    if (survey->rows == 0) {
        CliError("log: " + Given(o.log_input) + " holds no log rows");
        return CliExitRefused;
    }
    auto format = o.to == "jsonl" ? LogExportFormat::JsonLines : LogExportFormat::Csv;
    bool output_failed = false;
    bool read = WriteLog(lines, *survey, file.modified(), format, [&](std::string_view text) {
        output_failed = std::fwrite(text.data(), 1, text.size(), stdout) != text.size();
        return !output_failed;
    });
    if (output_failed || std::fflush(stdout) != 0) return CliExitRefused;
    if (!read) return unreadable();
    // The rows that are there are converted; the ones that are not are counted, not hidden.
    if (auto skipped = SkippedRowsText(*survey); !skipped.empty()) CliError("log: " + skipped);
    return CliExitOk;
}

}  // namespace

std::optional<std::string> CliPath(const std::string& file) {
    auto text = platform::utf8_to_cp1252(file);
    bool drive = text && text->size() >= 2 && std::isalpha(static_cast<unsigned char>(file[0])) &&
                 file[1] == ':';
    if (!text || drive) return text;
    std::error_code ec;
    auto path = std::filesystem::absolute(file, ec);
    text = ec ? std::nullopt : platform::utf8_to_cp1252(path.string());
    if (text) text = platform::files::system_path(*text);
    return text;
}

void ApplyCliSettings(const CliOptions& o, const std::string& log_path, ToolSettings& s) {
    std::uint32_t flags = s.TestFlags;
    // Info and test clear the mode so that start-up does not begin a monitor run by itself.
    flags = o.command == CliCommand::Monitor ? flags | MonitorMode : flags & ~MonitorMode;
    if (o.poll_for_changes)
        flags = *o.poll_for_changes ? flags | PollForChanges : flags & ~PollForChanges;
    // The duration fills the bits from TestDurationShift upwards. The mask drops the old duration
    // and keeps the flags below it; the new value must fit in the bits that remain above the
    // shift.
    if (o.level_seconds)
        flags = (flags & ((1u << TestDurationShift) - 1)) | DurationInSeconds |
                *o.level_seconds << TestDurationShift;
    s.TestFlags = flags;
    if (o.poll_ms) s.PollPeriod = *o.poll_ms;
    if (!log_path.empty()) std::memcpy(s.LogFile, log_path.c_str(), log_path.size() + 1);
}

int RunCli(const CliOptions& o) {
    platform::os::on_terminate_request(
        [](int status, std::string_view name) { g_Stop.Interrupt(status, name); });
    platform::console::ignore_broken_pipe();
    if (!o.machine.empty()) platform::sim::select_machine(o.machine);
    if (o.command == CliCommand::Log) return RunLogExport(o);
    if (o.command == CliCommand::Plot) return RunPlot(o);
    if (auto note = platform::sim::default_machine_note("kelvo-cli"); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    std::string refusal;
    auto log_path = LogPath(o.log_file, refusal);
    if (!log_path) {
        CliError(refusal);
        return CliExitBadArguments;
    }
    auto csv_path = CsvPath(o.csv_file, refusal);
    if (!csv_path) {
        CliError(refusal);
        return CliExitBadArguments;
    }
    if (auto on = platform::sim::power_on(platform::sim::machine_dir()); !on.ok) {
        CliError(on.error);
        return CliExitRefused;
    }
    CliOutput out(o.json, [] { g_Stop.Interrupt(); });
    if (o.quiet) out.LeaveOutStartUp();
    // From here on what the machine plays is the run's: the metrics' reading of the machine
    // below may play changes that were due.
    auto follower = std::make_shared<RunFollower>(out, MachinePlayedEvents());
    ResetSharedState();
    InstallResources();
    std::unique_ptr<MetricsExport> metrics;
    if (!o.metrics.empty()) {
        std::string error;
        if (!(metrics = MetricsExport::Start(o.metrics, error))) {
            CliError("--metrics: " + error);
            return CliExitRefused;
        }
        CliError("serving the readings at " + metrics->Url());
    }
    ConsoleFrontEnd front_end("kelvo-cli");
    front_end.follow_list(IDD_MAIN, IDC_RESULTS,
                          [&out](std::string_view line) { out.ResultLine(line); });
    set_front_end(&front_end);
    start_ui_server();
    AddReadingsListener(follower);

    Tool().StartGraphRecording = [] {};  // no window here draws the readings
    Tool().LoadSettings = [load = Tool().LoadSettings, &o, path = *log_path] {
        load();
        ApplyCliSettings(o, path, g_Settings);
    };
    RunOutcome outcome;
    outcome.csv_path = *csv_path;
    front_end.expect_modal(
        IDD_MAIN, [&](Dialog& main) { Drive(main, o, front_end, outcome, out, *follower); });
    int app_status = RunMonitorApp([] {
        CliError("the tool already runs on this machine");
        return CliExitRefused;
    });
    g_Stop.EndRun();
    out.Status("");
    if (outcome.timer.joinable()) outcome.timer.join();
    if (outcome.timeout.joinable()) outcome.timeout.join();
    metrics.reset();
    RemoveReadingsListener(follower.get());
    if (outcome.csv) RemoveReadingsListener(outcome.csv.get());
    stop_ui_server();
    set_front_end(nullptr);
    int status = ExitStatus(o, app_status, outcome, *follower);
    // Rows of --csv were lost: the run did not give what was asked, as for the log.
    if (outcome.csv && outcome.csv->WriteFailed() &&
        (status == CliExitOk || status == CliExitThrottled))
        status = CliExitRefused;
    if (o.command == CliCommand::Test && g_Stop.Interrupted() && outcome.selection.cells > 0 &&
        (status == g_Stop.StoppedStatus() || o.cycle))
        out.Note(PartialResultText(outcome, *follower));
    out.JsonLine(EndJson(status, follower->Throttled()));
    return status;
}
