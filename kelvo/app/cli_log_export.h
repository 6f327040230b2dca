// The CSV log in the forms today's tools read as they are: UTF-8 CSV with plain column names
// and ISO 8601 date-times, or JSON lines. The tool's own log format is left as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/time.h"

enum class LogExportFormat { Csv, JsonLines };

struct LogExport {
    std::string text;
    std::size_t rows = 0;
    std::size_t skipped = 0;  // lines that are neither a header nor a row, for these reasons:
    std::size_t too_few_fields = 0;  // fewer than a time and the four processor fields
    std::size_t no_clock = 0;        // the first field is no time of day
    std::size_t broken_zones = 0;    // the fields after the processors' are no whole zone groups
};

// "15 of 21 rows skipped: 10 without a time of day, 5 with too few fields"; empty when none was.
std::string SkippedRowsText(const LogExport& exported);

// Rows carry the clock time only: the last row is taken to lie on the day `last_written` (the
// file's time) shows, or the day before when its clock is later than the file's; a time earlier
// than the row before is the next day.
LogExport ExportLog(std::string_view log_text, const platform::time::LocalTime& last_written,
                    LogExportFormat format);

// "2026-12-18T21:27:49+01:00"; milliseconds when `with_ms`.
std::string Iso8601(const platform::time::LocalTime& t, bool with_ms = false);
