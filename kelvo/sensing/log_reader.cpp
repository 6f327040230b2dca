#include "sensing/log_reader.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shared/text_format.h"

namespace {

constexpr std::string_view kModulationText = "On Demand Clock Modulation detected";
constexpr std::size_t kZoneFields = 6;  // TZ Num, Temp, TC1, TC2, PSV, CRT

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string_view> LogFields(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        std::size_t comma = line.find(',', at);
        out.push_back(Trim(line.substr(
            at, comma == std::string_view::npos ? std::string_view::npos : comma - at)));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (!out.empty() && out.back().empty()) out.pop_back();  // every row ends with a comma
    return out;
}

namespace {

template <class T>
bool Number(std::string_view s, T& value) {
    // The whole field must be used up: "12x" fails, and so does "57.5" for an integer.
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

bool LogClockMs(std::string_view s, double& ms) {
    int h = 0, m = 0, sec = 0;
    std::size_t a = s.find(':'), b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos || !Number(s.substr(0, a), h) ||
        !Number(s.substr(a + 1, b - a - 1), m) || !Number(s.substr(b + 1), sec) || h < 0 ||
        h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return false;
    ms = ((h * 60.0 + m) * 60.0 + sec) * 1000.0;
    return true;
}

namespace {

struct Row {
    double clock_ms = 0;
    Readings readings;
    bool modulated = false;
};

// A row: time, the two frequencies, the two temperatures (0: none), then a group per zone,
// each followed by the modulation text when the duty was set.
std::optional<Row> ParseRow(std::string_view line) {
    auto f = LogFields(line);
    Row row;
    if (f.size() < 5 || !LogClockMs(f[0], row.clock_ms)) return std::nullopt;
    row.readings.processors.resize(2);
    for (int p = 0; p < 2; ++p) {
        std::uint32_t mhz = 0;
        int dts = 0;
        if (!Number(f[1 + p], mhz) || !Number(f[3 + p], dts)) return std::nullopt;
        row.readings.processors[p].mhz = mhz;
        if (dts != 0) row.readings.processors[p].dts_c = dts;
    }
    for (std::size_t at = 5; at < f.size();) {
        if (f.size() - at < kZoneFields) return std::nullopt;
        int index = 0, temp = 0;
        double passive = 0, critical = 0;
        // The tool writes trip points as decimals: "nan" or "inf" is no row of its own.
        if (!Number(f[at], index) || !Number(f[at + 1], temp) || !Number(f[at + 4], passive) ||
            !Number(f[at + 5], critical) || !std::isfinite(passive) || !std::isfinite(critical))
            return std::nullopt;
        row.readings.zones.push_back(
            {FormatText("Zone %d", index), static_cast<double>(temp), passive, critical});
        at += kZoneFields;
        if (at < f.size() && f[at] == kModulationText) row.modulated = true, ++at;
    }
    row.readings.selected_zone = row.readings.zones.empty() ? -1 : 0;
    return row;
}

}  // namespace

LoadedLog ReadLogText(std::string_view text, std::stop_token stop) {
    LoadedLog log;
    double day = 0, last_clock = -1;
    bool new_run = false;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (++lines % 4096 == 0 && stop.stop_requested()) break;
        std::size_t end = text.find('\n', at);
        std::string_view line = Trim(
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (line.empty()) continue;
        if (line.starts_with("Time:")) {
            ++log.runs;
            new_run = log.rows > 0;
            continue;
        }
        auto row = ParseRow(line);
        if (!row) {
            ++log.skipped;
            continue;
        }
        if (log.runs == 0) log.runs = 1;  // rows above any header: a log whose header was cut
        if (row->clock_ms < last_clock) day += kMsPerDay;
        last_clock = row->clock_ms;
        double x = day + row->clock_ms;
        if (new_run) {
            BreakCurves(log.data);
            AddMarker(log.data, x, MarkKind::LogRun, FormatText("Run %d", log.runs));
            new_run = false;
        }
        AddReadings(log.data, x, row->readings);
        TrackSpan(log.data, SpanKind::Modulation, -1, x, row->modulated);
        ++log.rows;
    }
    return log;
}

std::optional<LoadedLog> ReadLogFile(std::string_view path, std::stop_token stop) {
    auto text = platform::files::read_file(path, MaxLogBytes);
    if (!text.bytes || stop.stop_requested()) return std::nullopt;
    return ReadLogText(*text.bytes, stop);
}
