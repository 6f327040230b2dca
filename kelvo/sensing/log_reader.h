// Reads a CSV log the tool wrote back into graph data: each header starts a run (a log
// appended to holds several), each row is one poll. Rows carry the clock time only, so a time
// earlier than the row before is taken as the next day.
#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sensing/graph_data.h"

struct LoadedLog {
    GraphData data;
    int runs = 0;
    std::size_t rows = 0;
    std::size_t skipped = 0;  // lines that are neither a header nor a row
    // What the log says of itself, where it does (else empty), for a picture's title: the date
    // of its first row ("2027-01-04"), the processor its results lines name, the machine and
    // the profile it ran on.
    std::string date, processor, machine, profile;
};

// A stop requested meanwhile ends the reading early, with what was read so far.
LoadedLog ReadLogText(std::string_view text, std::stop_token stop = {});

// A log line's fields, trimmed, without the empty one after the comma that ends every line.
std::vector<std::string_view> LogFields(std::string_view line);
// "H:MM:SS" as milliseconds since midnight; false when it is not a clock time.
bool LogClockMs(std::string_view text, double& ms);

// A log's rows carry only their time of day: its last row lies on the day of the file's own
// time, or the day before when its clock is later than the file's. The file's time comes from
// a coarse clock and a row's is cut to its second, so a last row up to a minute "after" its
// file is of the same day.
inline constexpr int LogClockSlackS = 60;
inline bool LastRowOfTheDayBefore(int row_clock_s, int written_clock_s) {
    return row_clock_s > written_clock_s + LogClockSlackS;
}

// nullopt when the file cannot be read (or the reading was stopped).
std::optional<LoadedLog> ReadLogFile(std::string_view path, std::stop_token stop = {});

// Logs longer than this are not read (a day's log at a 100 ms poll is under 100 MB).
inline constexpr std::uintmax_t MaxLogBytes = 512u << 20;
