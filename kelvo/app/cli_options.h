// The command line of the console program: which run, and what it changes of the stored
// settings for this run only (nothing is saved).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand { Monitor, Test, Info, Log, Plot };

// The columns of the Workload Test Preferences: processor 0, processor 1, both.
inline constexpr int CoreColumns = 3;

struct CliOptions {
    CliCommand command = CliCommand::Info;
    std::string machine;  // --machine DIR; empty: KELVO_MACHINE, else the per-user machine
    bool json = false;
    std::optional<std::uint32_t> poll_ms;  // PollPeriod
    std::string log_file;                  // host path; empty: no log
    std::string csv_file;                  // --csv: the rows to the millisecond; empty: none
    std::string metrics;                   // ADDRESS:PORT to serve the readings at; empty: none

    std::optional<double> monitor_seconds;       // monitor: how long it runs; none: until stopped
    std::optional<std::uint32_t> level_seconds;  // test: how long each level is held
    std::optional<double> timeout_seconds;       // monitor, test: the whole run's limit
    bool quiet = false;  // leave out the start-up report, the lines before the run's own

    std::vector<std::string> levels;       // level names as given; empty: every level
    std::vector<int> columns;              // 0, 1, 2 (dual); empty: every column the machine offers
    std::uint32_t order = 1;               // 1: per core in order, 2: in order per core
    std::optional<bool> poll_for_changes;  // none: as stored
    bool idle_between = false;
    bool cycle = false;

    std::string log_input;   // log: the CSV log to convert; plot: the log to draw
    std::string to = "csv";  // log: csv or jsonl

    std::string picture;  // plot: the .png or .svg to write
    int picture_width = 1200, picture_height = 700;
};

struct ParsedCommandLine {
    std::optional<CliOptions> options;  // none: end at once with `exit_status`
    int exit_status = 0;
};

// Prints the help, or a bad argument's reason, itself.
ParsedCommandLine ParseCliOptions(int argc, char** argv);

// Exit statuses.
inline constexpr int CliExitOk = 0;
inline constexpr int CliExitRefused = 1;  // start-up refused, or the run could not be made
inline constexpr int CliExitBadArguments = 2;
inline constexpr int CliExitThrottled = 3;
// A test stopped by Ctrl-C before its end, or when standard output's reader went away; another
// signal gives 128 + its number (129 SIGHUP, 143 SIGTERM), as a shell reports a program it ended.
inline constexpr int CliExitInterrupted = 130;
inline constexpr int CliExitTimedOut = 124;  // a test whose --timeout ran out, as timeout(1)
