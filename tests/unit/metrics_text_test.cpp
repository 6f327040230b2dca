// The OpenMetrics text of fixed snapshots: every reading in its family, the format's rules
// (metadata before samples, counters in _total, units in the names, one # EOF), and labels.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/metrics_text.h"

namespace {

MetricsSnapshot Fixed() {
    MetricsSnapshot s;
    s.machine = "lab-07";
    s.profile = "hot-room";
    s.polls = 12;
    s.tjmax_c = 100;
    MetricsProcessor p0;
    p0.mhz = 2000, p0.dts_c = 71, p0.idle_state = 0, p0.thermal_monitor = true, p0.duty = 0x1A;
    p0.thermal_monitor_engaged = 2, p0.modulation_engaged = 1;
    MetricsProcessor p1;
    p1.mhz = 1000;  // no readout, idle state not read
    s.processors = {p0, p1};
    s.zones = {{"\\_TZ.THRM", 45.5, 90, 100}, {"\\_TZ.TZ01", 30, 0, 0}};
    s.fan = MetricsFan{false, 1, 2};
    MetricsTest t;
    t.running = true, t.level = "TDP%", t.processors = -1, t.levels_completed = 3,
    t.levels_throttled = 1;
    s.test = t;
    return s;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
    for (const auto& l : LinesOf(text))
        if (l == line) return true;
    return false;
}

bool HasPrefix(const std::string& text, const std::string& prefix) {
    for (const auto& l : LinesOf(text))
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

const std::string L = "machine=\"lab-07\",profile=\"hot-room\"";

TEST(OpenMetricsText, AMachineWithoutReadingsYetSaysOnlyItsPolls) {
    MetricsSnapshot s;
    s.machine = "m";
    s.profile = "default";
    EXPECT_EQ(OpenMetricsText(s),
              "# TYPE kelvo_polls counter\n"
              "# HELP kelvo_polls Polls of the readings so far.\n"
              "kelvo_polls_total{machine=\"m\",profile=\"default\"} 0\n"
              "# EOF\n");
}

TEST(OpenMetricsText, EachReadingOfTheSnapshotHasItsSample) {
    struct Case {
        const char* what;
        std::function<void(MetricsSnapshot&)> change;
        std::vector<std::string> lines;   // present, whole
        std::vector<std::string> absent;  // no line starts so
    };
    const Case cases[] = {
        {"the fixed snapshot",
         [](MetricsSnapshot&) {},
         {"kelvo_cpu_temperature_celsius{" + L + ",cpu=\"0\"} 71",
          "kelvo_tjmax_celsius{" + L + "} 100",
          "kelvo_cpu_frequency_hertz{" + L + ",cpu=\"0\"} 2000000000",
          "kelvo_cpu_frequency_hertz{" + L + ",cpu=\"1\"} 1000000000",
          "kelvo_cpu_idle_state{" + L + ",cpu=\"0\"} 0",
          "kelvo_cpu_thermal_monitor_active{" + L + ",cpu=\"0\"} 1",
          "kelvo_cpu_thermal_monitor_active{" + L + ",cpu=\"1\"} 0",
          "kelvo_cpu_clock_modulation_duty{" + L + ",cpu=\"0\"} 26",
          "kelvo_throttle_events_total{" + L + ",cpu=\"0\",mechanism=\"thermal_monitor\"} 2",
          "kelvo_throttle_events_total{" + L + ",cpu=\"0\",mechanism=\"clock_modulation\"} 1",
          "kelvo_throttle_events_total{" + L + ",cpu=\"1\",mechanism=\"thermal_monitor\"} 0",
          "kelvo_zone_temperature_celsius{" + L + ",zone=\"\\\\_TZ.THRM\"} 45.5",
          "kelvo_zone_passive_trip_celsius{" + L + ",zone=\"\\\\_TZ.THRM\"} 90",
          "kelvo_zone_critical_trip_celsius{" + L + ",zone=\"\\\\_TZ.THRM\"} 100",
          "kelvo_fan_running{" + L + "} 1",
          "kelvo_fan_level{" + L + "} 1",
          "kelvo_fan_levels{" + L + "} 2",
          "kelvo_fan_failed{" + L + "} 0",
          "kelvo_test_running{" + L + "} 1",
          "kelvo_test_level{" + L + ",level=\"TDP%\",processors=\"dual\"} 1",
          "kelvo_test_throttled{" + L + "} 1",
          "kelvo_test_levels_completed_total{" + L + "} 3",
          "kelvo_test_throttled_levels_total{" + L + "} 1",
          "kelvo_polls_total{" + L + "} 12"},
         {"kelvo_cpu_temperature_celsius{" + L + ",cpu=\"1\"}",
          "kelvo_cpu_idle_state{" + L + ",cpu=\"1\"}",
          "kelvo_zone_passive_trip_celsius{" + L + ",zone=\"\\\\_TZ.TZ01\"}",
          "kelvo_zone_critical_trip_celsius{" + L + ",zone=\"\\\\_TZ.TZ01\"}"}},
        {"a fan that stands",
         [](MetricsSnapshot& s) { s.fan->level = -1; },
         {"kelvo_fan_running{" + L + "} 0"},
         {"kelvo_fan_level{", "# TYPE kelvo_fan_level gauge"}},
        {"a failed fan",
         [](MetricsSnapshot& s) { s.fan->failed = true; },
         {"kelvo_fan_running{" + L + "} 0", "kelvo_fan_failed{" + L + "} 1"},
         {"kelvo_fan_level{"}},
        {"a machine without a fan", [](MetricsSnapshot& s) { s.fan.reset(); }, {}, {"kelvo_fan_"}},
        {"no test ran", [](MetricsSnapshot& s) { s.test.reset(); }, {}, {"kelvo_test_"}},
        {"a test between levels that held",
         [](MetricsSnapshot& s) {
             s.test->level.reset();
             s.test->levels_throttled = 0;
         },
         {"kelvo_test_running{" + L + "} 1", "kelvo_test_throttled{" + L + "} 0"},
         {"kelvo_test_level{"}},
        {"a level on one processor",
         [](MetricsSnapshot& s) { s.test->processors = 1; },
         {"kelvo_test_level{" + L + ",level=\"TDP%\",processors=\"1\"} 1"},
         {}},
        {"a test that ended",
         [](MetricsSnapshot& s) { s.test->running = false; },
         {"kelvo_test_running{" + L + "} 0", "kelvo_test_throttled{" + L + "} 1"},
         {"kelvo_test_level{"}},
        {"zones not read yet", [](MetricsSnapshot& s) { s.zones.clear(); }, {}, {"kelvo_zone_"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MetricsSnapshot s = Fixed();
        c.change(s);
        std::string text = OpenMetricsText(s);
        for (const auto& line : c.lines) EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
        for (const auto& prefix : c.absent)
            EXPECT_FALSE(HasPrefix(text, prefix)) << prefix << "\n" << text;
    }
}

// What the format asks of every exposition, checked over the fullest snapshot.
TEST(OpenMetricsText, FollowsTheFormatsRules) {
    std::string text = OpenMetricsText(Fixed());
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "# EOF\n");
    EXPECT_EQ(text.find("# EOF"), text.size() - 6) << "once, last";
    std::map<std::string, std::string> types;  // family, type
    std::set<std::string> closed;              // families whose samples have ended
    std::string current;
    for (const auto& line : LinesOf(text)) {
        if (line == "# EOF") continue;
        std::istringstream words(line);
        std::string first, kind, name, rest;
        words >> first;
        if (first == "#") {
            words >> kind >> name >> rest;
            if (kind == "TYPE") {
                EXPECT_FALSE(types.count(name)) << "one TYPE per family: " << name;
                types[name] = rest;
                if (!current.empty()) closed.insert(current);
                current = name;
                EXPECT_EQ(name.find("_total"), std::string::npos) << name;
            } else if (kind == "UNIT") {
                EXPECT_EQ(name, current);
                EXPECT_TRUE(name.size() > rest.size() &&
                            name.substr(name.size() - rest.size() - 1) == "_" + rest)
                    << "the unit ends the name: " << line;
            } else {
                EXPECT_EQ(kind, "HELP") << line;
                EXPECT_EQ(name, current);
                EXPECT_FALSE(rest.empty()) << line;
            }
            continue;
        }
        std::string sample = first.substr(0, first.find('{'));
        std::string family = types[current] == "counter" ? current + "_total" : current;
        EXPECT_EQ(sample, family) << "a sample of the family just described: " << line;
        EXPECT_EQ(first.find('{' + L), sample.size()) << "the machine's labels first: " << line;
        EXPECT_FALSE(closed.count(current)) << line;
    }
    for (const auto& [name, type] : types)
        EXPECT_TRUE(type == "gauge" || type == "counter") << name << " " << type;
}

TEST(OpenMetricsText, LabelValuesAreEscapedAndKeptInUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"back\\slash", "back\\\\slash"},
        {"a \"quoted\" name", "a \\\"quoted\\\" name"},
        {"two\nlines", "two\\nlines"},
        {"Th\xC3\xA9rmique", "Th\xC3\xA9rmique"},
    };
    for (const auto& [value, escaped] : cases) EXPECT_EQ(EscapeLabelValue(value), escaped);
    MetricsSnapshot s = Fixed();
    s.machine = "lab \"7\"";
    EXPECT_TRUE(HasPrefix(OpenMetricsText(s), "kelvo_polls_total{machine=\"lab \\\"7\\\"\","));
}

}  // namespace
