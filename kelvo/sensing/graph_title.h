// The title a graph carries into its pictures: what it shows, the machine and profile where
// they are known, and the date, so that a picture seen later says what it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/time.h"
#include "sensing/log_reader.h"

// "run.jsonl: Savrin® M Processor (6EXh), machine lab-7, profile failed-fan, 2027-01-04"
// (system text).
std::string LogGraphTitle(std::string_view file_name, const LoadedLog& log);
// "Live readings, 2027-01-04 14:05".
std::string LiveGraphTitle(const platform::time::LocalTime& now);
