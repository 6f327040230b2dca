#include "app/cli_options.h"

#include <CLI/CLI.hpp>

#include "common/machine_option.h"
#include "common/number_ranges.h"
#include "platform/metrics_server.h"

namespace {

// What every command's help ends with; each command's exit statuses come before it.
constexpr const char* CommonFooter =
    R"(Durations are seconds, or a number with s, m or h (90s, 5m, 2h).

Message boxes of the window are written to standard error, one line each, with the answer a
run that nobody watches implies: OK where that is the only button, otherwise the most cautious
one - No to "Log file already exists. Overwrite?" (use a new file, or set AppendLog), Cancel
and Abort elsewhere.

Options change the stored settings for this run only. The machine is the one --machine DIR
names, else KELVO_MACHINE's, else the per-user one (then named on standard error).
--json writes one JSON object per line instead of the text lines; each carries "v": 4, the
version of the schema kelvo-cli-lines.schema.json (in docs/ of the source, share/doc/kelvo/
when installed), and every sample and event carries its time ("t_ms", "time", "datetime");
samples carry the fan, "throttle_found" the mechanism ("reason", "temp_c", "model_s"), and a
"verdict" event per level comes before "test_stopped". Version 4 keeps every field of 3 and
adds "machine" and "profile" to "monitor_started" and "test_started", and a "scenario" event
("what": "fan failed", "change", "model_s") for each scripted change of the machine that
played, before the sample of the poll that first saw it.
-q leaves out the start-up report, the lines from the version line to "Polling Period: ..."
(ten on a dual-core notebook), in the text and as JSON lines; every line after it is kept.)";

// What the monitor's and the test's help say of --csv's rows.
constexpr const char* CsvRows =
    R"(--csv FILE: a row per poll, UTF-8 with LF line ends: time (ISO 8601 to the millisecond),
cpuN_mhz, cpuN_dts_c (empty without a readout), cpuN_thermal_monitor (0 or 1), cpuN_duty,
tjmax_c, zoneN_temp_c, zoneN_passive_c, zoneN_critical_c (empty in a poll that read no zones),
fan ("failed", "off", "level 0 of 2"; empty where the machine shows none) and cpuN_mechanism:
what slowed processor N in its busy spell, as the machine tells it ("Thermal Monitor",
"passive cooling", "fan throttle tolerance", "forced throttle", "dynamic throttle", "battery
policy", "clock modulation", "pinned frequency"), from the poll that reads the slowing until
the processor idles again; empty while nothing slows it or it idles (an empty cell reads as
NaN in pandas), "unknown" in every row where the machine cannot tell.

)";

constexpr const char* AppExits =
    R"(Exit status: 0 done as asked, 1 refused or not done, 2 bad arguments; a test also 3 (a level
throttled), 124 (--timeout) and 128 + a signal (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).
"kelvo-cli COMMAND --help" gives each command's own.

)";

constexpr const char* MonitorExits = R"(Exit status:
  0    the monitor ran until its --duration or --timeout, or until Ctrl-C, SIGTERM or SIGHUP
  1    the start-up refused to run (its message is on standard error), or the run could not be
       made: another instance runs, the log could not be opened or a row of it written
  2    bad arguments

)";

constexpr const char* TestExits = R"help(Exit status:
  0    the test ran every level it was given and none throttled
  1    the start-up refused to run (its message is on standard error), or the run could not be
       made: another instance runs, the log could not be opened or a row of it written, the
       test aborted or lost a workload
  2    bad arguments, also levels or cores this machine does not offer
  3    a level of the test throttled (the summary, the verdict lines and the JSON
       "throttle_found" event name it)
  124  the --timeout ran out before the test ended
  130  Ctrl-C (SIGINT) stopped the test before its end, or standard output's reader went away
  143  SIGTERM stopped it; 129 SIGHUP (128 + the signal, as a shell reports it)
       A test stopped so prints what it found so far. With --cycle the test ends only by a
       signal or --timeout: then 0 or 3.

A test ends with kelvo-cli's own verdict lines after the summary, one per level that ended,
"verdict: TDP% [Processors 0+1] throttled after 10.0 s (model 174.0 s): highest ..., lowest
1000 MHz, Thermal Monitor" or "... held for 30.0 s (model 600.0 s): ...", then "verdict: first
throttled at TDP% [Processors 0+1]" or "verdict: no level throttled (2 held)".

The levels run in the level table's order (TDP%, 50%, 55%, ...), whatever order --levels
gives them in, as the test walks the table; the plan line names them in that order.

)help";

constexpr const char* InfoExits = R"(Exit status:
  0    the report was printed
  1    the start-up refused to run (its message is on standard error), or another instance runs
  2    bad arguments

)";

constexpr const char* LogExits = R"(Exit status:
  0    rows were converted (skipped lines are counted on standard error, with why)
  1    the log cannot be read, holds no log rows, or is no regular file (a pipe cannot be read
       twice: the rows' dates are worked out from the file's time and its last row)
  2    bad arguments

)";

std::string Footer(const char* exits, const char* more = "") {
    return std::string(exits) + more + CommonFooter;
}

void AddCommon(CLI::App& sub, CliOptions& o) {
    sub.add_flag("--json", o.json, "one JSON object per line: results lines, samples and events");
    sub.add_option("--machine", o.machine, "machine directory")->check(machine_option::NotEmpty());
}

void AddQuiet(CLI::App& sub, CliOptions& o) {
    sub.add_flag("-q,--quiet", o.quiet, "leave out the start-up report (the banner)");
}

void AddRunOptions(CLI::App& sub, CliOptions& o) {
    AddCommon(sub, o);
    AddQuiet(sub, o);
    sub.add_option("--timeout", o.timeout_seconds,
                   "end the whole run after this long (seconds, or 90s, 5m, 2h)")
        ->transform(number_ranges::Seconds());
    sub.add_option("--poll", o.poll_ms, "poll period in milliseconds")
        ->check(number_ranges::Between(1, 3600000, "milliseconds"));
    sub.add_option("--log", o.log_file,
                   "write the CSV log to FILE (C:\\... on the machine's drive, else the host's)");
    sub.add_option("--csv", o.csv_file,
                   "also write every poll to a new FILE as UTF-8 CSV, times to the millisecond");
    sub.add_option("--metrics", o.metrics,
                   "serve the readings in the OpenMetrics format at http://ADDRESS:PORT/metrics "
                   "(127.0.0.1:9464; port 0: a free one, named on standard error)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                std::string error;
                return platform::metrics::parse_endpoint(text, error) ? std::string() : error;
            },
            "ADDRESS:PORT"));
}

}  // namespace

ParsedCommandLine ParseCliOptions(int argc, char** argv) {
    CliOptions o;
    CLI::App app{"kelvo-cli: the monitor and the workload test of kelvo from the command line"};
    app.require_subcommand(1);
    app.footer(Footer(AppExits));
    app.set_version_flag("--version", std::string("kelvo-cli ") + KELVO_VERSION);
    app.add_option("--machine", o.machine,
                   "machine directory (default: $KELVO_MACHINE, else the per-user machine)")
        ->check(machine_option::NotEmpty());

    auto* monitor = app.add_subcommand("monitor", "run the monitor, printing each results line");
    monitor->footer(Footer(MonitorExits, CsvRows));
    AddRunOptions(*monitor, o);
    monitor
        ->add_option("--duration", o.monitor_seconds,
                     "stop after this long: seconds, or 90s, 5m, 2h (default: at Ctrl-C)")
        ->transform(number_ranges::Seconds());

    auto* test =
        app.add_subcommand("test", "run the workload test; exit status 3 when a level throttles");
    test->footer(Footer(TestExits, CsvRows));
    AddRunOptions(*test, o);
    std::vector<std::string> cores;
    std::string order = "per-core";
    test->add_option("--levels", o.levels,
                     "level names (TDP%,50%,...) or all (default); run in the level table's order")
        ->delimiter(',');
    test->add_option("--cores", cores, "columns to run: 0, 1, dual (default: every one offered)")
        ->delimiter(',')
        ->check(CLI::IsMember({"0", "1", "dual"}));
    test->add_option("--order", order,
                     "per-core: each column top to bottom; per-level: each level across")
        ->check(CLI::IsMember({"per-core", "per-level"}));
    test->add_option("--duration", o.level_seconds,
                     "hold each level this long: seconds, or 90s, 5m (at most 60000 s)")
        ->transform(number_ranges::WholeSeconds(1, 60000));
    bool poll = false, no_poll = false;
    auto* poll_flag = test->add_flag("--poll-for-changes", poll,
                                     "end a level at a change the poll sees (default: as stored)");
    test->add_flag("--no-poll-for-changes", no_poll, "hold each level its whole interval")
        ->excludes(poll_flag);
    test->add_flag("--idle-between", o.idle_between,
                   "an idle interval before each level but the first");
    test->add_flag("--cycle", o.cycle, "repeat the sequence until stopped");

    auto* info = app.add_subcommand("info", "print the start-up report and all OSPM settings");
    info->footer(Footer(InfoExits));
    AddCommon(*info, o);
    AddQuiet(*info, o);

    auto* log = app.add_subcommand(
        "log",
        "print a CSV log as UTF-8 CSV with ISO 8601 times and plain column names, or JSON lines");
    log->footer(Footer(LogExits));
    log->add_option("file", o.log_input, "the CSV log (C:\\... on the machine's drive)")
        ->required();
    log->add_option("--to", o.to, "csv (default) or jsonl")->check(CLI::IsMember({"csv", "jsonl"}));
    log->add_option("--machine", o.machine, "machine directory (for C:\\ paths)")
        ->check(machine_option::NotEmpty());

    auto* plot = app.add_subcommand(
        "plot", "draw a log as the temperature graph does, into a PNG or SVG picture");
    plot->add_option("file", o.log_input,
                     "the log: the CSV log, its conversion (log --to csv|jsonl) or --json lines")
        ->required();
    plot->add_option("-o,--output", o.picture, "the picture to write: FILE.png or FILE.svg")
        ->required();
    plot->add_option("--width", o.picture_width, "in pixels (default 1200)")
        ->check(number_ranges::Between(200, 8000, "pixels"));
    plot->add_option("--height", o.picture_height, "in pixels (default 700)")
        ->check(number_ranges::Between(200, 8000, "pixels"));
    plot->add_option("--machine", o.machine, "machine directory (for C:\\ paths)")
        ->check(machine_option::NotEmpty());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return {std::nullopt, status == 0 ? CliExitOk : CliExitBadArguments};
    }
    o.command = *monitor ? CliCommand::Monitor
                : *test  ? CliCommand::Test
                : *log   ? CliCommand::Log
                : *plot  ? CliCommand::Plot
                         : CliCommand::Info;
    if (o.levels.size() == 1 && o.levels.front() == "all") o.levels.clear();
    for (const auto& c : cores) o.columns.push_back(c == "dual" ? 2 : std::stoi(c));
    o.order = order == "per-core" ? 1 : 2;
    if (poll || no_poll) o.poll_for_changes = poll;
    return {o, CliExitOk};
}
