#include "app/cli_log_export.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "sensing/log_reader.h"

namespace {

using platform::time::LocalTime;
namespace chrono = std::chrono;

constexpr std::string_view kModulationText = "On Demand Clock Modulation detected";
constexpr const char* kProcessorColumns[] = {"cpu0_mhz", "cpu1_mhz", "cpu0_dts_c", "cpu1_dts_c"};
constexpr const char* kZoneColumns[] = {"num", "temp_c", "tc1", "tc2", "passive_c", "critical_c"};
constexpr std::size_t kZoneFields = std::size(kZoneColumns);

struct Row {
    int run = 1;
    int day = 0;  // days after the log's first row
    int clock_s = 0;
    std::vector<std::string> values;  // the processors' fields, then the zones' groups
    bool modulated = false;
};

enum class Fault { TooFewFields, NoClock, BrokenZones };

// A row, or why the line is none.
std::variant<Row, Fault> ParseRow(std::string_view line) {
    auto fields = LogFields(line);
    double clock_ms = 0;
    if (fields.size() < 5) return Fault::TooFewFields;
    if (!LogClockMs(fields[0], clock_ms)) return Fault::NoClock;
    Row row;
    row.clock_s = static_cast<int>(clock_ms / 1000);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (fields[i] == kModulationText) {
            row.modulated = true;
            continue;
        }
        std::string value(fields[i]);
        // A sensor without a readout is logged as 0.
        if ((i == 3 || i == 4) && value == "0") value.clear();
        row.values.push_back(std::move(value));
    }
    if ((row.values.size() - 4) % kZoneFields != 0) return Fault::BrokenZones;
    return row;
}

LocalTime RowTime(chrono::sys_days date, int clock_s) {
    chrono::year_month_day ymd(date);
    LocalTime t{static_cast<int>(ymd.year()),
                static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day())),
                static_cast<int>(chrono::weekday(date).c_encoding()),
                clock_s / 3600,
                clock_s / 60 % 60,
                clock_s % 60};
    t.utc_offset_min = platform::time::utc_offset_min(t);
    return t;
}

std::vector<std::string> Columns(std::size_t zones) {
    std::vector<std::string> columns{"time", "run"};
    for (const char* c : kProcessorColumns) columns.emplace_back(c);
    for (std::size_t z = 0; z < zones; ++z)
        for (const char* c : kZoneColumns) columns.push_back("zone" + std::to_string(z) + "_" + c);
    columns.emplace_back("clock_modulation");
    return columns;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const auto& f : fields) line += (line.empty() ? "" : ",") + f;
    return line + "\n";
}

// A number where the field is one; null where it is empty or a number JSON cannot hold (nan,
// inf, 1e400), which would otherwise come out as a string in a column of numbers.
nlohmann::ordered_json JsonValue(const std::string& field) {
    if (field.empty()) return nullptr;
    char* end = nullptr;
    double value = std::strtod(field.c_str(), &end);
    if (end == field.c_str() + field.size() && !std::isfinite(value)) return nullptr;
    auto parsed = nlohmann::ordered_json::parse(field, nullptr, false);
    return parsed.is_number() ? parsed : nlohmann::ordered_json(field);
}

std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what;
}

}  // namespace

std::string SkippedRowsText(const LogExport& exported) {
    if (exported.skipped == 0) return {};
    std::string reasons;
    auto add = [&](std::size_t n, const char* what) {
        if (n > 0) reasons += (reasons.empty() ? "" : ", ") + Count(n, what);
    };
    add(exported.no_clock, "without a time of day");
    add(exported.too_few_fields, "with fewer than the time and the four processor fields");
    add(exported.broken_zones, "whose zone fields are no whole groups of six");
    add(exported.too_long, "longer than any row (64 KiB)");
    return std::to_string(exported.skipped) + " of " +
           std::to_string(exported.rows + exported.skipped) + " rows skipped: " + reasons;
}

std::string Iso8601(const LocalTime& t, bool with_ms) {
    char text[48];
    int offset = t.utc_offset_min < 0 ? -t.utc_offset_min : t.utc_offset_min;
    char ms[8] = "";
    if (with_ms) std::snprintf(ms, sizeof ms, ".%03d", t.milliseconds);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, ms, t.utc_offset_min < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

namespace {

// Walks the lines as both readings do, so that they number the runs and days alike.
class RowWalker {
public:
    explicit RowWalker(LogExport& counts) : counts_(counts) {}

    // The line's row with its run and day, or none (a header, a blank or a skipped line).
    std::optional<Row> Next(std::string_view line, bool whole) {
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
        if (!whole) {
            Skip(counts_.too_long);
            return std::nullopt;
        }
        if (line.starts_with("Time:")) {
            ++run_;
            return std::nullopt;
        }
        auto parsed = ParseRow(line);
        if (const Fault* fault = std::get_if<Fault>(&parsed)) {
            Skip(*fault == Fault::TooFewFields ? counts_.too_few_fields
                 : *fault == Fault::NoClock    ? counts_.no_clock
                                               : counts_.broken_zones);
            return std::nullopt;
        }
        Row& row = std::get<Row>(parsed);
        if (row.clock_s < last_clock_) ++day_;
        last_clock_ = row.clock_s;
        row.run = std::max(run_, 1);
        row.day = day_;
        ++counts_.rows;
        return std::move(row);
    }

private:
    void Skip(std::size_t& reason) {
        ++counts_.skipped;
        ++reason;
    }

    LogExport& counts_;
    int run_ = 0, day_ = 0, last_clock_ = -1;
};

std::size_t Zones(const Row& row) {
    return (row.values.size() - 4) / kZoneFields;
}

// The lines of a log held in memory.
LogLines TextLines(std::string_view text) {
    return [text](const std::function<void(std::string_view, bool)>& line) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            line(text.substr(at, end == std::string_view::npos ? end : end - at), true);
            at = end == std::string_view::npos ? text.size() : end + 1;
        }
        return true;
    };
}

}  // namespace

std::optional<LogExport> SurveyLog(const LogLines& lines) {
    LogExport survey;
    RowWalker walker(survey);
    bool read = lines([&](std::string_view line, bool whole) {
        auto row = walker.Next(line, whole);
        if (!row) return;
        survey.zones = std::max(survey.zones, Zones(*row));
        survey.last_day = row->day;
        survey.last_clock_s = row->clock_s;
    });
    if (!read) return std::nullopt;
    return survey;
}

bool WriteLog(const LogLines& lines, const LogExport& survey, const LocalTime& last_written,
              LogExportFormat format, const std::function<bool(std::string_view)>& write) {
    // The day of the last row, from the file's own time.
    chrono::sys_days written =
        chrono::year_month_day(chrono::year(last_written.year), chrono::month(last_written.month),
                               chrono::day(last_written.day));
    int written_s = (last_written.hour * 60 + last_written.minute) * 60 + last_written.second;
    chrono::sys_days first_day = written;
    if (survey.rows > 0)
        first_day =
            written - chrono::days(survey.last_day +
                                   (LastRowOfTheDayBefore(survey.last_clock_s, written_s) ? 1 : 0));

    auto columns = Columns(survey.zones);
    bool written_all = format != LogExportFormat::Csv || write(CsvLine(columns));
    LogExport counts;
    RowWalker walker(counts);
    std::vector<std::string> fields;
    bool read = lines([&](std::string_view line, bool whole) {
        auto r = walker.Next(line, whole);
        // A row past the first reading's (the file grew) would need columns it did not count.
        if (!r || !written_all || counts.rows > survey.rows) return;
        fields.assign({Iso8601(RowTime(first_day + chrono::days(r->day), r->clock_s)),
                       std::to_string(r->run)});
        fields.insert(fields.end(), r->values.begin(), r->values.end());
        fields.resize(columns.size() - 1);  // a run with fewer zones leaves theirs empty
        fields.push_back(r->modulated ? "1" : "0");
        if (format == LogExportFormat::Csv) {
            written_all = write(CsvLine(fields));
            return;
        }
        auto object = nlohmann::ordered_json::object();
        object["time"] = fields[0];
        for (std::size_t i = 1; i < columns.size(); ++i) object[columns[i]] = JsonValue(fields[i]);
        written_all = write(object.dump() + "\n");
    });
    return read && written_all;
}

LogExport ExportLog(std::string_view text, const LocalTime& last_written, LogExportFormat format) {
    LogLines lines = TextLines(text);
    LogExport out = *SurveyLog(lines);
    WriteLog(lines, out, last_written, format, [&out](std::string_view line) {
        out.text += line;
        return true;
    });
    return out;
}
