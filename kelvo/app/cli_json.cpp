#include "app/cli_json.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/cli_log_export.h"
#include "app/cli_verdict.h"
#include "platform/codepage.h"
#include "sensing/played_event_watch.h"

namespace {

using nlohmann::json;

json Object(const char* type) {
    return {{"v", CliJsonVersion}, {"type", type}};
}

// A host's name that is no UTF-8 (a machine directory's) is kept with its bad bytes replaced
// rather than losing the line.
std::string Dump(const json& line) {
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Strings from the system are in code page 1252, while JSON needs UTF-8 and the library's dump
// throws on invalid bytes. The degree sign, byte B0, becomes C2 B0.
std::string Text(std::string_view system_text) {
    return platform::cp1252_to_utf8(system_text);
}

// The processors a level loads: one, or both (-1).
json Processors(int processor) {
    // -1 gives [0,1], and 1 gives [1]: the field is an array in either case.
    return processor < 0 ? json::array({0, 1}) : json::array({processor});
}

template <class T>
json OrNull(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json Fan(const std::optional<FanReading>& fan) {
    if (!fan) return nullptr;
    return {{"state", fan->state},
            {"rpm", OrNull(fan->rpm)},
            {"level", OrNull(fan->level)},
            {"levels", OrNull(fan->levels)}};
}

// Seconds to the millisecond, degrees to the thousandth.
json Thousandths(std::optional<double> seconds) {
    if (!seconds) return nullptr;
    return std::round(*seconds * 1000) / 1000;
}

}  // namespace

const char* EventName(FeedEventKind kind) {
    switch (kind) {
        case FeedEventKind::MonitorStarted:
            return "monitor_started";
        case FeedEventKind::MonitorStopped:
            return "monitor_stopped";
        case FeedEventKind::TestStarted:
            return "test_started";
        case FeedEventKind::TestStopped:
            return "test_stopped";
        case FeedEventKind::LevelStarted:
            return "level_started";
        case FeedEventKind::LevelStopped:
            return "level_stopped";
        case FeedEventKind::ThrottleFound:
            return "throttle_found";
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when a new kind lacks its name.
    return "unknown";
}

std::string SampleJson(const Readings& r, const platform::time::LocalTime& at) {
    json sample = Object("sample");
    sample["t_ms"] = r.tick_ms;
    sample["datetime"] = Iso8601(at, true);
    char time[16];
    std::snprintf(time, sizeof time, "%d:%02d:%02d", r.hour, r.minute, r.second);
    sample["time"] = time;
    sample["tjmax_c"] = r.tjmax_c;
    json processors = json::array();
    for (std::size_t i = 0; i < r.processors.size(); ++i) {
        const FeedProcessor& p = r.processors[i];
        processors.push_back({{"cpu", i},
                              {"mhz", p.mhz},
                              {"dts_c", p.dts_c ? json(*p.dts_c) : json(nullptr)},
                              {"thermal_monitor", p.thermal_monitor},
                              {"duty", p.duty}});
    }
    sample["processors"] = std::move(processors);
    json zones = json::array();
    for (const ZoneReading& z : r.zones)
        zones.push_back({{"name", Text(z.name)},
                         {"temp_c", z.temp_c},
                         {"passive_c", z.passive_c},
                         {"critical_c", z.critical_c}});
    sample["zones"] = std::move(zones);
    sample["selected_zone"] = r.selected_zone >= 0 ? json(r.selected_zone) : json(nullptr);
    sample["fan"] = Fan(r.fan);
    return Dump(sample);
}

std::string EventJson(const FeedEvent& e, const platform::time::LocalTime& at,
                      const MachineNames& names) {
    json event = Object("event");
    event["t_ms"] = e.tick_ms;
    event["datetime"] = Iso8601(at, true);
    event["event"] = EventName(e.kind);
    if (e.kind == FeedEventKind::MonitorStarted || e.kind == FeedEventKind::TestStarted) {
        event["machine"] = names.machine;
        event["profile"] = names.profile;
    }
    bool about_a_level = e.kind == FeedEventKind::LevelStarted ||
                         e.kind == FeedEventKind::LevelStopped ||
                         e.kind == FeedEventKind::ThrottleFound;
    if (about_a_level) {
        event["level"] = Text(e.label);
        event["processors"] = Processors(e.processor);
    }
    if (e.kind == FeedEventKind::ThrottleFound) {
        ThrottleMechanism why = e.reason.value_or(ThrottleMechanism{});
        event["reason"] = why.reason;
        event["temp_c"] = Thousandths(why.temperature_c);
        event["model_s"] = Thousandths(why.machine_s);
    }
    return Dump(event);
}

std::string ScenarioJson(const platform::sim::PlayedEvent& played, std::uint64_t tick_ms,
                         const platform::time::LocalTime& at) {
    json event = Object("event");
    event["t_ms"] = tick_ms;
    event["datetime"] = Iso8601(at, true);
    event["event"] = "scenario";
    event["what"] = Text(PlayedEventLabel(played));
    event["change"] = Text(played.change);
    event["model_s"] = Thousandths(played.at_s);
    return Dump(event);
}

std::string LineJson(std::string_view results_line) {
    json line = Object("line");
    line["text"] = Text(results_line);
    return Dump(line);
}

std::string VerdictJson(const LevelVerdict& v, const platform::time::LocalTime& at) {
    json event = Object("event");
    event["t_ms"] = v.end_ms;
    event["datetime"] = Iso8601(at, true);
    event["event"] = "verdict";
    event["level"] = Text(v.level);
    event["processors"] = Processors(v.processor);
    event["verdict"] = v.throttled ? "throttled" : "held";
    event["wall_s"] = Thousandths(v.wall_s);
    event["model_s"] = Thousandths(v.model_s);
    event["highest_c"] = OrNull(v.highest_c);
    event["lowest_mhz"] = OrNull(v.lowest_mhz);
    event["reason"] = v.reason;
    event["text"] = Text(FormatVerdict(v));
    return Dump(event);
}

std::string EndJson(int exit_status, const std::vector<std::string>& throttled_levels) {
    json end = Object("end");
    end["exit_status"] = exit_status;
    json levels = json::array();
    for (const auto& level : throttled_levels) levels.push_back(Text(level));
    end["throttled_levels"] = std::move(levels);
    return Dump(end);
}
