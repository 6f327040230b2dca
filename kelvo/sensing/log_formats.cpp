#include "sensing/log_formats.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/time.h"
#include "sensing/graph_recorder.h"
#include "shared/text_format.h"

namespace {

namespace chrono = std::chrono;
using nlohmann::json;

std::string_view FirstLine(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        std::size_t first = line.find_first_not_of(" \t\r\xEF\xBB\xBF");
        if (first != std::string_view::npos) return line.substr(first);
    }
    return {};
}

template <class F>
void EachLine(std::string_view text, std::stop_token stop, F f) {
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (++lines % 4096 == 0 && stop.stop_requested()) return;
        std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) f(line);
    }
}

template <class T>
bool Number(std::string_view s, T& value) {
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size();
}

std::string SystemText(std::string_view utf8) {
    return platform::utf8_to_cp1252(utf8).value_or(std::string(utf8));
}

// The time axis of a log read back: the first row's day is the axis's first day.
class Dates {
public:
    // The moment on the axis; nullopt when `text` is no ISO 8601 date-time.
    std::optional<double> X(std::string_view text, LoadedLog& log) {
        int y = 0, m = 0, d = 0;
        double clock = 0;
        if (!IsoDateTime(text, y, m, d, clock)) return std::nullopt;
        chrono::sys_days day =
            chrono::year_month_day(chrono::year(y), chrono::month(m), chrono::day(d));
        if (!first_) {
            first_ = day;
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
            log.date = date;
        }
        return static_cast<double>((day - *first_).count()) * kMsPerDay + clock;
    }

private:
    std::optional<chrono::sys_days> first_;
};

// A new run in the rows: the curves break there and a marker names it.
void NoteRun(LoadedLog& log, int run, double x) {
    if (run == log.runs && log.runs > 0) return;
    if (log.rows > 0) {
        BreakCurves(log.data);
        AddMarker(log.data, x, MarkKind::LogRun, FormatText("Run %d", run));
    }
    log.runs = run;
}

// One row of named values (a CSV row or a converted JSON line) as a poll's readings.
struct NamedRow {
    std::map<std::string, std::string, std::less<>> values;  // an empty value: no reading

    std::optional<double> Get(std::string_view name) const {
        auto it = values.find(name);
        double v = 0;
        if (it == values.end() || it->second.empty() || !Number(it->second, v) || !std::isfinite(v))
            return std::nullopt;
        return v;
    }
};

void AddNamedRow(LoadedLog& log, Dates& dates, const NamedRow& row) {
    auto time = row.values.find("time");
    auto x = time == row.values.end() ? std::nullopt : dates.X(time->second, log);
    if (!x) {
        ++log.skipped;
        return;
    }
    NoteRun(log, static_cast<int>(row.Get("run").value_or(1)), *x);
    Readings r;
    for (int p = 0; row.values.count(FormatText("cpu%d_mhz", p)); ++p) {
        FeedProcessor pr;
        pr.mhz = static_cast<std::uint32_t>(row.Get(FormatText("cpu%d_mhz", p)).value_or(0));
        if (auto dts = row.Get(FormatText("cpu%d_dts_c", p))) pr.dts_c = static_cast<int>(*dts);
        pr.thermal_monitor = row.Get(FormatText("cpu%d_thermal_monitor", p)).value_or(0) != 0;
        pr.duty = static_cast<std::uint32_t>(row.Get(FormatText("cpu%d_duty", p)).value_or(0));
        r.processors.push_back(pr);
    }
    for (int z = 0; row.values.count(FormatText("zone%d_temp_c", z)); ++z) {
        auto num = row.Get(FormatText("zone%d_num", z));
        r.zones.push_back({FormatText("Zone %d", num ? static_cast<int>(*num) : z),
                           row.Get(FormatText("zone%d_temp_c", z)).value_or(0),
                           row.Get(FormatText("zone%d_passive_c", z)).value_or(0),
                           row.Get(FormatText("zone%d_critical_c", z)).value_or(0)});
    }
    r.selected_zone = r.zones.empty() ? -1 : 0;
    r.tjmax_c = static_cast<int>(row.Get("tjmax_c").value_or(0));
    AddReadings(log.data, *x, r);
    if (row.values.count("clock_modulation"))
        TrackSpan(log.data, SpanKind::Modulation, -1, *x, row.Get("clock_modulation") == 1.0);
    ++log.rows;
}

std::vector<std::string> CsvFields(std::string_view line) {
    std::vector<std::string> out;
    for (std::size_t at = 0;;) {
        std::size_t comma = line.find(',', at);
        std::string_view f = line.substr(at, comma == std::string_view::npos ? comma : comma - at);
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
        out.emplace_back(f);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return out;
}

// Where the results lines name the processor: "Processor: Savrin® M Processor (6EXh)".
void NoteResultsLine(LoadedLog& log, std::string_view text) {
    constexpr std::string_view kProcessor = "Processor: ";
    if (log.processor.empty() && text.starts_with(kProcessor))
        log.processor = SystemText(text.substr(kProcessor.size()));
}

void NoteSelf(LoadedLog& log, const json& object) {
    for (auto [key, field] : {std::pair{"machine", &log.machine}, {"profile", &log.profile}})
        if (auto it = object.find(key); it != object.end() && it->is_string())
            *field = SystemText(it->get<std::string>());
}

std::optional<FeedEventKind> EventKind(const std::string& name) {
    static const std::pair<const char*, FeedEventKind> kinds[] = {
        {"monitor_started", FeedEventKind::MonitorStarted},
        {"monitor_stopped", FeedEventKind::MonitorStopped},
        {"test_started", FeedEventKind::TestStarted},
        {"test_stopped", FeedEventKind::TestStopped},
        {"level_started", FeedEventKind::LevelStarted},
        {"level_stopped", FeedEventKind::LevelStopped},
        {"throttle_found", FeedEventKind::ThrottleFound}};
    for (const auto& [n, kind] : kinds)
        if (name == n) return kind;
    return std::nullopt;
}

double Num(const json& o, const char* key, double otherwise = 0) {
    auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<double>() : otherwise;
}

void AddSample(LoadedLog& log, double x, const json& s) {
    Readings r;
    if (auto ps = s.find("processors"); ps != s.end() && ps->is_array())
        for (const json& p : *ps) {
            FeedProcessor pr;
            pr.mhz = static_cast<std::uint32_t>(Num(p, "mhz"));
            if (auto d = p.find("dts_c"); d != p.end() && d->is_number()) pr.dts_c = d->get<int>();
            pr.thermal_monitor = p.value("thermal_monitor", false);
            pr.duty = static_cast<std::uint32_t>(Num(p, "duty"));
            r.processors.push_back(pr);
        }
    if (auto zs = s.find("zones"); zs != s.end() && zs->is_array())
        for (const json& z : *zs)
            r.zones.push_back({SystemText(z.value("name", std::string())), Num(z, "temp_c"),
                               Num(z, "passive_c"), Num(z, "critical_c")});
    auto selected = s.find("selected_zone");
    r.selected_zone = selected != s.end() && selected->is_number() ? selected->get<int>() : -1;
    r.tjmax_c = static_cast<int>(Num(s, "tjmax_c"));
    AddReadings(log.data, x, r);
    ++log.rows;
}

void AddEvent(LoadedLog& log, double x, const json& e) {
    std::string name = e.value("event", std::string());
    // A scripted change of the machine, marked as the live graph marks it.
    if (name == "scenario")
        return AddMarker(log.data, x, MarkKind::Scenario, SystemText(e.value("what", name)));
    auto kind = EventKind(name);
    if (!kind) return;
    FeedEvent event{*kind, 0, SystemText(e.value("level", std::string())), -1, {}, {}};
    if (auto ps = e.find("processors");
        ps != e.end() && ps->is_array() && ps->size() == 1 && ps->front().is_number())
        event.processor = ps->front().get<int>();
    if ((*kind == FeedEventKind::MonitorStarted || *kind == FeedEventKind::TestStarted) &&
        log.rows > 0)
        ++log.runs;
    AddFeedEvent(log.data, x, event);
}

// The day of a tool's log's first row, counted back from its last row's.
std::string FirstDay(const LoadedLog& log, const platform::time::LocalTime& written) {
    double last = log.data.last_x;
    auto days = static_cast<int>(std::floor(last / kMsPerDay));
    int written_s = (written.hour * 60 + written.minute) * 60 + written.second;
    if (LastRowOfTheDayBefore(static_cast<int>((last - days * kMsPerDay) / 1000), written_s))
        ++days;
    chrono::year_month_day first(
        chrono::sys_days(chrono::year_month_day(
            chrono::year(written.year), chrono::month(written.month), chrono::day(written.day))) -
        chrono::days(days));
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(first.year()),
                  static_cast<unsigned>(first.month()), static_cast<unsigned>(first.day()));
    return date;
}

}  // namespace

bool IsoDateTime(std::string_view s, int& year, int& month, int& day, double& clock_ms) {
    int h = 0, m = 0, sec = 0, ms = 0;
    auto at = [&](std::size_t i, std::size_t n, int& v) {
        return s.size() >= i + n && Number(s.substr(i, n), v);
    };
    if (!at(0, 4, year) || s.size() < 19 || s[4] != '-' || !at(5, 2, month) || s[7] != '-' ||
        !at(8, 2, day) || (s[10] != 'T' && s[10] != ' ') || !at(11, 2, h) || s[13] != ':' ||
        !at(14, 2, m) || s[16] != ':' || !at(17, 2, sec))
        return false;
    std::size_t rest = 19;
    if (s.size() > rest && s[rest] == '.') {
        std::size_t digits = s.find_first_not_of("0123456789", rest + 1);
        if (digits == std::string_view::npos) digits = s.size();
        if (digits == rest + 1) return false;
        double fraction = 0;
        Number(s.substr(rest, digits - rest), fraction);
        ms = static_cast<int>(std::lround(fraction * 1000));
        rest = digits;
    }
    std::string_view zone = s.substr(rest);
    bool zone_ok = zone.empty() || zone == "Z" ||
                   (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':');
    if (!zone_ok || month < 1 || month > 12 || day < 1 || day > 31 || h > 23 || m > 59 || sec > 60)
        return false;
    clock_ms = ((h * 60.0 + m) * 60.0 + sec) * 1000.0 + ms;
    return chrono::year_month_day(chrono::year(year), chrono::month(month), chrono::day(day)).ok();
}

LogForm LogFormOf(std::string_view text) {
    std::string_view first = FirstLine(text);
    if (first.starts_with("{")) return LogForm::JsonLines;
    if (first.starts_with("time,")) return LogForm::PlainCsv;
    return LogForm::ToolCsv;
}

LoadedLog ReadPlainCsv(std::string_view text, std::stop_token stop) {
    LoadedLog log;
    Dates dates;
    std::vector<std::string> columns;
    EachLine(text, stop, [&](std::string_view line) {
        if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        auto fields = CsvFields(line);
        if (!fields.empty() && fields[0] == "time") {
            columns = std::move(fields);  // a header, at the top or of a file appended to
            return;
        }
        if (fields.size() != columns.size()) {
            ++log.skipped;
            return;
        }
        NamedRow row;
        for (std::size_t i = 0; i < columns.size(); ++i)
            row.values.emplace(columns[i], std::move(fields[i]));
        AddNamedRow(log, dates, row);
    });
    return log;
}

LoadedLog ReadJsonLines(std::string_view text, std::stop_token stop) {
    LoadedLog log;
    Dates dates;
    EachLine(text, stop, [&](std::string_view line) {
        json object = json::parse(line, nullptr, false);
        if (!object.is_object()) {
            ++log.skipped;
            return;
        }
        NoteSelf(log, object);
        std::string type = object.value("type", std::string());
        if (type.empty()) {  // a row of the conversion
            NamedRow row;
            for (auto& [key, value] : object.items())
                row.values.emplace(key, value.is_string() ? value.get<std::string>()
                                        : value.is_null() ? std::string()
                                                          : value.dump());
            return AddNamedRow(log, dates, row);
        }
        if (type == "line") return NoteResultsLine(log, object.value("text", std::string()));
        if (type != "sample" && type != "event") return;
        auto x = dates.X(object.value("datetime", std::string()), log);
        if (!x) {
            ++log.skipped;
            return;
        }
        if (log.runs == 0) log.runs = 1;
        if (type == "sample")
            AddSample(log, *x, object);
        else
            AddEvent(log, *x, object);
    });
    return log;
}

LoadedLog ReadAnyLogText(std::string_view text, std::stop_token stop) {
    switch (LogFormOf(text)) {
        case LogForm::JsonLines:
            return ReadJsonLines(text, stop);
        case LogForm::PlainCsv:
            return ReadPlainCsv(text, stop);
        case LogForm::ToolCsv:
            break;
    }
    return ReadLogText(text, stop);
}

std::optional<LoadedLog> ReadAnyLogFile(std::string_view path, std::stop_token stop,
                                        std::string* refusal) {
    auto text = platform::files::read_file(path, MaxLogBytes);
    if (refusal) *refusal = text.refusal;
    if (!text.bytes || stop.stop_requested()) return std::nullopt;
    LoadedLog log = ReadAnyLogText(*text.bytes, stop);
    if (log.date.empty() && log.rows > 0)
        if (auto written = platform::files::modified_time(path)) log.date = FirstDay(log, *written);
    return log;
}
