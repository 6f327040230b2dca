// The console program's JSON lines, checked against the schema it documents.
#include "app/cli_json.h"

#include <gtest/gtest.h>
#include <cmath>

#include "app/cli_verdict.h"
#include "support/json_lines.h"

// This file is the system's own text: UTF-8 expected here is spelled out in bytes.

namespace {

using kelvo_test::JsonLineSchema;
using nlohmann::json;

const JsonLineSchema& Schema() {
    static const JsonLineSchema schema(KELVO_CLI_SCHEMA);
    return schema;
}

// 21:27:49.250 an hour ahead of UTC.
const platform::time::LocalTime kAt{2026, 12, 18, 5, 21, 27, 49, 250, 60};
const MachineNames kNames{"lab-7", "failed-fan"};

Readings TwoProcessorsOneZone() {
    Readings r;
    r.tick_ms = 123456;
    r.hour = 9, r.minute = 5, r.second = 7;
    r.tjmax_c = 100;
    r.processors = {{2000, 61, true, 0}, {1000, std::nullopt, false, 0x18}};
    r.zones = {{"\\_TZ.THRM \xB0", 45.5, 90.0, 100.0}};
    r.selected_zone = 0;
    return r;
}

FeedEvent Event(FeedEventKind kind, std::uint64_t tick, std::string label, int processor) {
    return {kind, tick, std::move(label), processor, std::nullopt, std::nullopt};
}

TEST(CliJson, ASampleCarriesEveryProcessorAndZoneInUtf8) {
    std::string line = SampleJson(TwoProcessorsOneZone(), kAt);
    EXPECT_EQ(Schema().Problems(line), "");
    json sample = json::parse(line);
    EXPECT_EQ(sample["v"], CliJsonVersion);
    EXPECT_EQ(sample["time"], "9:05:07") << "kept from the first version";
    EXPECT_EQ(sample["t_ms"], 123456);
    EXPECT_EQ(sample["datetime"], "2026-12-18T21:27:49.250+01:00");
    EXPECT_EQ(sample["processors"][0],
              json::parse(R"({"cpu":0,"mhz":2000,"dts_c":61,"thermal_monitor":true,"duty":0})"));
    EXPECT_TRUE(sample["processors"][1]["dts_c"].is_null()) << "no valid readout";
    EXPECT_EQ(sample["processors"][1]["duty"], 0x18);
    EXPECT_EQ(sample["zones"][0]["name"], "\\_TZ.THRM \xC2\xB0");
    EXPECT_EQ(sample["zones"][0]["temp_c"], 45.5);
    EXPECT_EQ(sample["selected_zone"], 0);

    Readings unread = TwoProcessorsOneZone();
    unread.zones.clear();
    unread.selected_zone = -1;
    json without = json::parse(SampleJson(unread, kAt));
    EXPECT_EQ(Schema().Problems(without.dump()), "");
    EXPECT_TRUE(without["zones"].empty());
    EXPECT_TRUE(without["selected_zone"].is_null());
}

TEST(CliJson, LevelEventsNameTheLevelAndItsProcessorsOthersNeither) {
    struct Case {
        FeedEvent event;
        const char* name;
        json processors;  // null: no level fields
    } cases[] = {
        {Event(FeedEventKind::MonitorStarted, 5, "", -1), "monitor_started", nullptr},
        {Event(FeedEventKind::MonitorStopped, 5, "", -1), "monitor_stopped", nullptr},
        {Event(FeedEventKind::TestStarted, 5, "", -1), "test_started", nullptr},
        {Event(FeedEventKind::TestStopped, 5, "", -1), "test_stopped", nullptr},
        {Event(FeedEventKind::LevelStarted, 5, "TDP%", 1), "level_started", json::array({1})},
        {Event(FeedEventKind::LevelStopped, 5, "50%", 0), "level_stopped", json::array({0})},
        {Event(FeedEventKind::ThrottleFound, 5, "TDP%", -1), "throttle_found", json::array({0, 1})},
    };
    for (const auto& c : cases) {
        std::string line = EventJson(c.event, kAt, kNames);
        EXPECT_EQ(Schema().Problems(line), "") << c.name;
        json event = json::parse(line);
        EXPECT_EQ(event["event"], c.name);
        EXPECT_EQ(event["t_ms"], 5);
        EXPECT_EQ(event["datetime"], "2026-12-18T21:27:49.250+01:00") << c.name;
        if (c.processors.is_null()) {
            EXPECT_FALSE(event.contains("level")) << c.name;
            EXPECT_FALSE(event.contains("processors")) << c.name;
        } else {
            EXPECT_EQ(event["level"], c.event.label) << c.name;
            EXPECT_EQ(event["processors"], c.processors) << c.name;
        }
        // Only the events that start a run say where it runs.
        bool starts = c.event.kind == FeedEventKind::MonitorStarted ||
                      c.event.kind == FeedEventKind::TestStarted;
        EXPECT_EQ(event.contains("machine"), starts) << c.name;
        EXPECT_EQ(event.contains("profile"), starts) << c.name;
        if (starts) {
            EXPECT_EQ(event["machine"], "lab-7");
            EXPECT_EQ(event["profile"], "failed-fan");
        }
    }
}

// A machine booted without a profile's name, and a directory whose name is no UTF-8, still
// give a line the schema takes.
TEST(CliJson, TheStartOfARunNamesTheMachineAndItsProfileAsTheyAre) {
    struct Case {
        MachineNames names;
        const char* machine;
        const char* profile;
    } cases[] = {
        {{"bench", ""}, "bench", ""},
        {{"lab\xFF"
          "7",
          "hot-room"},
         "lab\xEF\xBF\xBD"
         "7",
         "hot-room"},
    };
    for (const auto& c : cases) {
        std::string line = EventJson(Event(FeedEventKind::MonitorStarted, 5, "", -1), kAt, c.names);
        EXPECT_EQ(Schema().Problems(line), "") << line;
        json event = json::parse(line);
        EXPECT_EQ(event["machine"], c.machine);
        EXPECT_EQ(event["profile"], c.profile);
    }
}

// A scripted change of the machine: what the graph marks, as a profile writes it, when it
// applied on the machine's clock; at the tick and time of the poll that saw it.
TEST(CliJson, AScenarioEventTellsTheChangeAndWhenItApplied) {
    using Kind = platform::sim::EventProfile::Kind;
    struct Case {
        platform::sim::PlayedEvent played;
        const char* what;
    } cases[] = {
        {{1, 12.3456, Kind::Fan, 0, "fan = \"failed\""}, "fan failed"},
        {{2, 20, Kind::Ambient, 45, "ambient_c = 45.0"},
         "ambient 45 \xC2\xB0"
         "C"},
        {{3, 30, Kind::Vents, 2.5, "vent_factor = 2.5"}, "vent factor 2.5"},
        {{4, 40, Kind::Power, 0, "power = \"battery\""}, "on battery"},
    };
    for (const auto& c : cases) {
        std::string line = ScenarioJson(c.played, 777, kAt);
        EXPECT_EQ(Schema().Problems(line), "") << line;
        json event = json::parse(line);
        EXPECT_EQ(event["v"], CliJsonVersion);
        EXPECT_EQ(event["type"], "event");
        EXPECT_EQ(event["event"], "scenario");
        EXPECT_EQ(event["t_ms"], 777);
        EXPECT_EQ(event["datetime"], "2026-12-18T21:27:49.250+01:00");
        EXPECT_EQ(event["what"], c.what);
        EXPECT_EQ(event["change"], c.played.change);
        EXPECT_EQ(event["model_s"], std::round(c.played.at_s * 1000) / 1000);
        EXPECT_FALSE(event.contains("level"));
        EXPECT_FALSE(event.contains("machine"));
    }
}

// The fan as the machine reports it, or null; a throttle with its mechanism, or "unknown" with
// no temperature nor time where the machine cannot tell.
TEST(CliJson, SamplesCarryTheFanAndThrottlesTheirMechanism) {
    struct FanCase {
        std::optional<FanReading> fan;
        const char* shown;
    } fans[] = {
        {std::nullopt, "null"},
        {FanReading{"running", std::nullopt, 1, 2},
         R"({"state":"running","rpm":null,"level":1,"levels":2})"},
        {FanReading{"off", std::nullopt, std::nullopt, 2},
         R"({"state":"off","rpm":null,"level":null,"levels":2})"},
        {FanReading{"running", 3200u, std::nullopt, std::nullopt},
         R"({"state":"running","rpm":3200,"level":null,"levels":null})"},
    };
    for (const auto& c : fans) {
        Readings r = TwoProcessorsOneZone();
        r.fan = c.fan;
        std::string line = SampleJson(r, kAt);
        EXPECT_EQ(Schema().Problems(line), "") << c.shown;
        EXPECT_EQ(json::parse(line)["fan"], json::parse(c.shown));
    }

    struct ReasonCase {
        std::optional<ThrottleMechanism> reason;
        const char* fields;  // reason, temp_c, model_s
    } reasons[] = {
        {ThrottleMechanism{"Thermal Monitor", 100.0625, 174.5},
         R"({"reason":"Thermal Monitor","temp_c":100.063,"model_s":174.5})"},
        {ThrottleMechanism{"battery policy", 61.0, 12.25},
         R"({"reason":"battery policy","temp_c":61.0,"model_s":12.25})"},
        {ThrottleMechanism{}, R"({"reason":"unknown","temp_c":null,"model_s":null})"},
        {std::nullopt, R"({"reason":"unknown","temp_c":null,"model_s":null})"},
    };
    for (const auto& c : reasons) {
        FeedEvent e = Event(FeedEventKind::ThrottleFound, 5, "TDP%", -1);
        e.reason = c.reason;
        std::string line = EventJson(e, kAt, kNames);
        EXPECT_EQ(Schema().Problems(line), "") << c.fields;
        json event = json::parse(line), wanted = json::parse(c.fields);
        for (const auto& [key, value] : wanted.items()) EXPECT_EQ(event[key], value) << key;
    }
    // The mechanism belongs to the throttle alone.
    FeedEvent stopped = Event(FeedEventKind::LevelStopped, 5, "TDP%", -1);
    stopped.reason = ThrottleMechanism{"Thermal Monitor", 100.0, 174.5};
    EXPECT_FALSE(json::parse(EventJson(stopped, kAt, kNames)).contains("reason"));
}

TEST(CliJson, AVerdictEventPerLevel) {
    LevelVerdict throttled{"TDP%", -1, true, 9100, 9.1, 174.5, 100, 1000u, "Thermal Monitor"};
    LevelVerdict held{"50%",        0,     false, 30000, 30.0, std::nullopt, std::nullopt,
                      std::nullopt, "none"};
    json t = json::parse(VerdictJson(throttled, kAt)), h = json::parse(VerdictJson(held, kAt));
    for (const json& v : {t, h}) {
        EXPECT_EQ(Schema().Problems(v.dump()), "") << v.dump();
        EXPECT_EQ(v["event"], "verdict");
        EXPECT_EQ(v["datetime"], "2026-12-18T21:27:49.250+01:00");
    }
    EXPECT_EQ(t["level"], "TDP%");
    EXPECT_EQ(t["processors"], json::array({0, 1}));
    EXPECT_EQ(t["verdict"], "throttled");
    EXPECT_EQ(t["t_ms"], 9100);
    EXPECT_EQ(t["wall_s"], 9.1);
    EXPECT_EQ(t["model_s"], 174.5);
    EXPECT_EQ(t["highest_c"], 100);
    EXPECT_EQ(t["lowest_mhz"], 1000);
    EXPECT_EQ(t["reason"], "Thermal Monitor");
    EXPECT_EQ(t["text"],
              "verdict: TDP% [Processors 0+1] throttled after 9.1 s (model 174.5 s): highest "
              "100Â°"
              "C, lowest 1000 MHz, Thermal Monitor");
    EXPECT_EQ(h["verdict"], "held");
    EXPECT_EQ(h["processors"], json::array({0}));
    EXPECT_TRUE(h["model_s"].is_null());
    EXPECT_TRUE(h["highest_c"].is_null());
    EXPECT_TRUE(h["lowest_mhz"].is_null());
    EXPECT_EQ(h["reason"], "none");

    json without_verdict = t;
    without_verdict.erase("verdict");
    json verdict_on_a_start =
        json::parse(EventJson(Event(FeedEventKind::LevelStarted, 5, "TDP%", 0), kAt, kNames));
    verdict_on_a_start["verdict"] = "held";
    json throttle_without_reason =
        json::parse(EventJson(Event(FeedEventKind::ThrottleFound, 5, "TDP%", 0), kAt, kNames));
    throttle_without_reason.erase("reason");
    json sample_without_fan = json::parse(SampleJson(TwoProcessorsOneZone(), kAt));
    sample_without_fan.erase("fan");
    for (const json& bad :
         {without_verdict, verdict_on_a_start, throttle_without_reason, sample_without_fan})
        EXPECT_NE(Schema().Problems(bad.dump()), "") << bad.dump();
}

TEST(CliJson, ResultsLinesAndTheEndLine) {
    std::string line = LineJson(
        "9:05:07: Processor 0 : DIGITAL TMP[ 61\xB0"
        "C ]\r\n");
    EXPECT_EQ(Schema().Problems(line), "");
    EXPECT_EQ(json::parse(line)["text"],
              "9:05:07: Processor 0 : DIGITAL TMP[ 61\xC2\xB0"
              "C ]\r\n")
        << "the line as the pane has it, in UTF-8";
    std::string end = EndJson(3, {"TDP%"});
    EXPECT_EQ(Schema().Problems(end), "");
    EXPECT_EQ(json::parse(end),
              json::parse(R"({"v":4,"type":"end","exit_status":3,"throttled_levels":["TDP%"]})"));
}

// The schema is strict enough to catch a wrong line: each of these is refused.
TEST(CliJson, TheSchemaRefusesLinesItDoesNotDescribe) {
    json sample = json::parse(SampleJson(TwoProcessorsOneZone(), kAt));
    json no_processors = sample;
    no_processors.erase("processors");
    json text_mhz = sample;
    text_mhz["processors"][0]["mhz"] = "2000";
    json extra = sample;
    extra["fan_rpm"] = 1;
    json level_without_name =
        json::parse(EventJson(Event(FeedEventKind::LevelStarted, 5, "TDP%", 0), kAt, kNames));
    level_without_name.erase("level");
    json monitor_with_level =
        json::parse(EventJson(Event(FeedEventKind::MonitorStarted, 5, "", -1), kAt, kNames));
    monitor_with_level["level"] = "TDP%";
    json unknown_event =
        json::parse(EventJson(Event(FeedEventKind::TestStarted, 5, "", -1), kAt, kNames));
    unknown_event["event"] = "test_paused";
    json start_without_machine =
        json::parse(EventJson(Event(FeedEventKind::TestStarted, 5, "", -1), kAt, kNames));
    start_without_machine.erase("machine");
    json level_with_profile =
        json::parse(EventJson(Event(FeedEventKind::LevelStarted, 5, "TDP%", 0), kAt, kNames));
    level_with_profile["profile"] = "failed-fan";
    platform::sim::PlayedEvent fan{1, 12, platform::sim::EventProfile::Kind::Fan, 0, "fan"};
    json scenario_without_what = json::parse(ScenarioJson(fan, 5, kAt));
    scenario_without_what.erase("what");
    json scenario_without_time = json::parse(ScenarioJson(fan, 5, kAt));
    scenario_without_time.erase("model_s");
    json scenario_with_reason = json::parse(ScenarioJson(fan, 5, kAt));
    scenario_with_reason["reason"] = "Thermal Monitor";
    json stop_with_change =
        json::parse(EventJson(Event(FeedEventKind::MonitorStopped, 5, "", -1), kAt, kNames));
    stop_with_change["change"] = "fan";
    json later_version = json::parse(LineJson("x"));
    later_version["v"] = CliJsonVersion + 1;
    json earlier_version = json::parse(LineJson("x"));
    earlier_version["v"] = 1;
    json sample_without_date = sample;
    sample_without_date.erase("datetime");
    json date_without_offset = sample;
    date_without_offset["datetime"] = "2026-12-18T21:27:49.250";
    for (const json& bad :
         {no_processors, text_mhz, extra, level_without_name, monitor_with_level, unknown_event,
          later_version, earlier_version, sample_without_date, date_without_offset,
          start_without_machine, level_with_profile, scenario_without_what, scenario_without_time,
          scenario_with_reason, stop_with_change})
        EXPECT_NE(Schema().Problems(bad.dump()), "") << bad.dump();
    EXPECT_NE(Schema().Problems("not json"), "");
}

TEST(CliJson, DateTimesCarryTheirOffsetFromUtc) {
    struct Case {
        int offset_min;
        const char* shown;
    } cases[] = {{0, "2026-12-18T21:27:49.250+00:00"},
                 {-210, "2026-12-18T21:27:49.250-03:30"},
                 {345, "2026-12-18T21:27:49.250+05:45"}};
    for (const auto& c : cases) {
        auto at = kAt;
        at.utc_offset_min = c.offset_min;
        json event =
            json::parse(EventJson(Event(FeedEventKind::TestStarted, 5, "", -1), at, kNames));
        EXPECT_EQ(event["datetime"], c.shown);
        EXPECT_EQ(Schema().Problems(event.dump()), "");
    }
}

}  // namespace
