// The CSV log in the forms today's tools read as they are: UTF-8 CSV with plain column names
// and ISO 8601 date-times, or JSON lines. The tool's own log format is left as it is.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time.h"

enum class LogExportFormat { Csv, JsonLines };

struct LogExport {
    std::string text;  // ExportLog's only; WriteLog writes its lines as they are made
    std::size_t rows = 0;
    std::size_t skipped = 0;  // lines that are neither a header nor a row, for these reasons:
    std::size_t too_few_fields = 0;  // fewer than a time and the four processor fields
    std::size_t no_clock = 0;        // the first field is no time of day
    std::size_t broken_zones = 0;    // the fields after the processors' are no whole zone groups
    std::size_t too_long = 0;        // longer than any row can be (LongestLogLine)
    // What the rows' dates and the columns are worked out from, before the first is written.
    std::size_t zones = 0;  // the most zone groups of a row: every row gets as many columns
    int last_day = 0;       // days from the first row to the last
    int last_clock_s = 0;   // the last row's time of day
};

// A line longer than this is no row (a row of eleven zones is some 400 bytes), and is not kept
// whole: reading it costs no more memory than a row does.
inline constexpr std::size_t LongestLogLine = 64u << 10;

// Hands each line of the log in order to `line` (without its '\n'; `whole` false when only
// its first LongestLogLine bytes came), once per call; false when the log could not be read.
using LogLines =
    std::function<bool(const std::function<void(std::string_view line, bool whole)>& line)>;

// "15 of 21 rows skipped: 10 without a time of day, 5 with too few fields"; empty when none was.
std::string SkippedRowsText(const LogExport& exported);

// The first reading: the rows counted, the skipped ones by why, the zones and the last row's
// day and time. Rows carry the clock time only, so the first row's date is known only from the
// last one's: a log is read twice, never held. Nullopt when it could not be read.
std::optional<LogExport> SurveyLog(const LogLines& lines);

// The second reading: each row converted as it is read and handed to `write` (a whole line of
// output, the CSV header first), `survey` being the first reading's. The last row is taken to
// lie on the day `last_written` (the file's time) shows, or the day before when its clock is
// later than the file's; a time earlier than the row before is the next day. False when the log
// could not be read or `write` failed.
bool WriteLog(const LogLines& lines, const LogExport& survey,
              const platform::time::LocalTime& last_written, LogExportFormat format,
              const std::function<bool(std::string_view)>& write);

// Both readings of a log held in memory, the output in `text`.
LogExport ExportLog(std::string_view log_text, const platform::time::LocalTime& last_written,
                    LogExportFormat format);

// "2026-12-18T21:27:49+01:00"; milliseconds when `with_ms`.
std::string Iso8601(const platform::time::LocalTime& t, bool with_ms = false);
