// The console program's runs: the window's start-up, monitor and workload test on a console
// front-end, driven the way a user drives the window, with the results lines on standard output.
#pragma once

#include <optional>
#include <string>

#include "app/cli_options.h"

struct ToolSettings;

// Runs `options`' command on the machine; returns the exit status.
int RunCli(const CliOptions& options);

// A path given on the command line, in the system's text: a drive path ("C:\\x.csv") as given,
// any other one made absolute on the host's drive; none when the code page cannot spell it.
std::optional<std::string> CliPath(const std::string& given);

// What the command changes of the loaded settings for its run: the mode, the poll period,
// the level interval, the poll option and the log (`log_path`, system text; empty: kept).
void ApplyCliSettings(const CliOptions& options, const std::string& log_path,
                      ToolSettings& settings);
