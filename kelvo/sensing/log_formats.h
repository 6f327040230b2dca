// The logs the graph reads back, whichever form they are in: the tool's CSV log, its conversion
// for today's tools (UTF-8 CSV with plain column names and ISO 8601 times, kelvo-cli's own
// --csv among them) and JSON lines (the conversion's rows, or kelvo-cli --json's samples, events
// and results lines). The form is told from the text itself.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "sensing/log_reader.h"

enum class LogForm { ToolCsv, PlainCsv, JsonLines };

LogForm LogFormOf(std::string_view text);

// Rows with plain column names: `time` (ISO 8601, to the millisecond or the second), `run`,
// `cpuN_mhz`, `cpuN_dts_c`, `cpuN_thermal_monitor`, `cpuN_duty`, `tjmax_c`, `zoneN_num`,
// `zoneN_temp_c`, `zoneN_passive_c`, `zoneN_critical_c`, `clock_modulation`; other columns are
// left aside, an empty field is no reading.
LoadedLog ReadPlainCsv(std::string_view text, std::stop_token stop = {});
// Objects of kelvo-cli --json (by their "type") or rows of the conversion (by "time").
LoadedLog ReadJsonLines(std::string_view text, std::stop_token stop = {});
LoadedLog ReadAnyLogText(std::string_view text, std::stop_token stop = {});

// nullopt when the file cannot be read (or the reading was stopped), and `refusal` (when given)
// says why. A tool's CSV log carries no date: its rows are dated by the file's own time, as its
// conversion dates them.
std::optional<LoadedLog> ReadAnyLogFile(std::string_view path, std::stop_token stop = {},
                                        std::string* refusal = nullptr);

// "2027-01-04T14:05:55.069+00:00" (milliseconds and offset optional) as the date and the
// milliseconds since that day's midnight, the clock as written; false when it is none.
bool IsoDateTime(std::string_view text, int& year, int& month, int& day, double& clock_ms);
