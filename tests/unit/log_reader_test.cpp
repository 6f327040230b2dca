// Reading back the CSV logs the tool writes: any number of zones, appended runs, the clock
// passing midnight, and lines that are not rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <string>
#include <thread>

#include "sensing/graph_frame.h"
#include "sensing/log_formats.h"
#include "sensing/log_load.h"
#include "sensing/log_reader.h"
#include "support/until.h"

namespace {

using ::testing::ElementsAre;

// Columns go by kind, not by processor: both frequencies come first, then both temperatures.
const std::string kHead =
    "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),";
// One zone's six columns. The literal is broken after \xB0 because a C directly behind it would be
// read as another hex digit of the escape.
const std::string kZoneHead =
    "TZ Num,   Temp \xB0"
    "C,    TC1,    TC2,   PSV \xB0"
    "C,   CRT: \xB0"
    "C,";

// The groups have identical titles, so a header tells the number of zones only by how often the
// group is repeated.
std::string Header(int zones) {
    std::string h = kHead;
    for (int k = 0; k < zones; ++k) h += kZoneHead;
    return h + "\r\n";
}

// Milliseconds since midnight, the unit of the graph's x: 9:05:07 is 32707 seconds, so 32707000.
constexpr double Clock(int h, int m, int s) {
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0;
}

// The name ends up in the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ZoneCase {
    const char* name;
    int zones;
    std::string rows;
};

class LogZones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(LogZones, EveryRowGivesItsFrequenciesTemperaturesAndZones) {
    const ZoneCase& c = GetParam();
    LoadedLog log = ReadLogText(Header(c.zones) + c.rows);
    EXPECT_EQ(log.runs, 1);
    EXPECT_EQ(log.rows, 2u);
    EXPECT_EQ(log.skipped, 0u);
    const GraphData& d = log.data;
    EXPECT_EQ(d.first_x, Clock(9, 5, 7));
    EXPECT_EQ(d.last_x, Clock(9, 5, 8));
    ASSERT_EQ(d.dts.size(), 2u);
    EXPECT_THAT(d.dts[0].y, ElementsAre(55, 56));
    // A curve can therefore hold fewer points than the log has rows, and its indices don't match
    // row numbers.
    EXPECT_THAT(d.dts[1].y, ElementsAre(57)) << "0 is no reading";
    EXPECT_THAT(d.mhz[0].y, ElementsAre(2000, 1667));
    EXPECT_EQ(d.tjmax_c, 0) << "a log does not say";
    ASSERT_EQ(d.zones.size(), static_cast<std::size_t>(c.zones));
    EXPECT_EQ(d.selected_zone, c.zones ? 0 : -1);
    for (int k = 0; k < c.zones; ++k) {
        EXPECT_EQ(d.zones[k].name, "Zone " + std::to_string(k));
        // The rows are written to fit these formulas: zone 1 reads 46 then 47, with trip points
        // 89.0 and 99.5. Halves are exact in binary, so plain equality works.
        EXPECT_THAT(d.zones[k].temp.y, ElementsAre(45 + k, 46 + k));
        EXPECT_EQ(d.zones[k].passive_c, 90.0 - k);
        EXPECT_EQ(d.zones[k].critical_c, 100.5 - k);
    }
    // The modulation text follows each zone group; without zones a log cannot say.
    if (c.zones) {
        // With two zones the text stands twice in the second row and still gives one span. It
        // names no processor, hence -1.
        ASSERT_EQ(d.spans.size(), 1u);
        EXPECT_EQ(d.spans[0].kind, SpanKind::Modulation);
        EXPECT_EQ(d.spans[0].processor, -1);
        EXPECT_EQ(d.spans[0].x0, Clock(9, 5, 8));
    } else {
        EXPECT_TRUE(d.spans.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LogZones,
    ::testing::Values(
        ZoneCase{"NoZone", 0, "9:05:07, 2000, 2000, 55, 57,\r\n9:05:08, 1667, 1667, 56, 0,\r\n"},
        ZoneCase{
            "OneZone", 1,
            "9:05:07, 2000, 2000, 55, 57,  0, 45, 0, 0, 90.0, 100.5,\r\n"
            "9:05:08, 1667, 1667, 56, 0,  0, 46, 0, 0, 90.0, 100.5, On Demand Clock Modulation detected,\r\n"},
        ZoneCase{
            "TwoZones", 2,
            "9:05:07, 2000, 2000, 55, 57,  0, 45, 0, 0, 90.0, 100.5,  1, 46, 0, 0, 89.0, 99.5,\r\n"
            "9:05:08, 1667, 1667, 56, 0,  0, 46, 0, 0, 90.0, 100.5, On Demand Clock Modulation detected,"
            "  1, 47, 0, 0, 89.0, 99.5, On Demand Clock Modulation detected,\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(LogReader, AppendedRunsArePiecesOfTheirOwnWithAMarkerAtEachLaterRun) {
    std::string text =
        Header(1) + "23:59:58, 2000, 2000, 50, 50,  0, 40, 0, 0, 90.0, 100.0,\r\n" +
        "23:59:59, 2000, 2000, 51, 51,  0, 40, 0, 0, 90.0, 100.0,\r\n" +
        // The second run, appended after midnight, with a second zone.
        Header(2) +
        "0:00:30, 1000, 1000, 60, 60,  0, 41, 0, 0, 90.0, 100.0,  1, 39, 0, 0, 88.0, 98.0,\r\n" +
        "0:00:31, 1000, 1000, 61, 61,  0, 42, 0, 0, 90.0, 100.0,  1, 39, 0, 0, 88.0, 98.0,\r\n";
    LoadedLog log = ReadLogText(text);
    EXPECT_EQ(log.runs, 2);
    EXPECT_EQ(log.rows, 4u);
    const GraphData& d = log.data;
    // The clock falls from 23:59:59 to 0:00:30, so a day is added: the second run starts at
    // 86400000 + 30000 = 86430000, and x never runs backwards.
    const double next_day = 24 * 3600 * 1000.0;
    EXPECT_EQ(d.last_x, next_day + Clock(0, 0, 31)) << "past midnight the clock goes on";
    // Each entry of starts is the index in x of a piece's first point, so the second one leads to
    // the first row of the second run.
    ASSERT_EQ(d.dts[0].starts.size(), 2u);
    EXPECT_EQ(d.dts[0].x[d.dts[0].starts[1]], next_day + Clock(0, 0, 30));
    // Two runs but one marker: the first run gets none.
    ASSERT_EQ(d.markers.size(), 1u);
    EXPECT_EQ(d.markers[0].kind, MarkKind::LogRun);
    EXPECT_EQ(d.markers[0].label, "Run 2");
    EXPECT_EQ(d.markers[0].x, next_day + Clock(0, 0, 30));
    // Zone 1 appears only in the second header, so its curve has just that run's two points.
    ASSERT_EQ(d.zones.size(), 2u);
    EXPECT_THAT(d.zones[1].temp.y, ElementsAre(39, 39));
}

TEST(LogReader, LinesThatAreNotRowsAreCountedAndLeftOut) {
    std::string text =
        Header(1) +
        "9:00:00, 2000, 2000, 50, 50,  0, 40, 0, 0, 90.0, 100.0,\n"    // a bare line feed
        "9:00:01, 2000, 2000, 5x, 50,  0, 40, 0, 0, 90.0, 100.0,\r\n"  // not a number
        "9:00:02, 2000, 2000, 52, 50,  0, 40, 0,\r\n"                  // a zone group cut short
        "25:00:03, 2000, 2000, 53, 50,\r\n"                            // no such hour
        "some words\r\n"
        "\r\n"
        "9:00:03, 2000, 2000, 53, 50,  0, 40, 0, 0, nan, 100.0,\r\n"  // trip points not finite
        "9:00:03, 2000, 2000, 53, 50,  0, 40, 0, 0, 90.0, -inf,\r\n"
        "9:00:04, 2000, 2000, 54, 50,  0, 40, 0, 0, 90.0, 100.0,";  // the last, unended
    LoadedLog log = ReadLogText(text);
    EXPECT_EQ(log.rows, 2u);
    EXPECT_EQ(log.skipped, 6u);
    EXPECT_THAT(log.data.dts[0].y, ElementsAre(50, 54));
}

TEST(LogReader, RowsWithoutAHeaderAreOneRunAndAnEmptyTextNone) {
    // A row opens a run by itself when no header came before it.
    EXPECT_EQ(ReadLogText("9:00:00, 2000, 2000, 50, 50,\r\n").runs, 1);
    LoadedLog empty = ReadLogText("");
    EXPECT_EQ(empty.runs, 0);
    EXPECT_EQ(empty.rows, 0u);
    EXPECT_EQ(empty.data.samples, 0u);
}

TEST(LogReader, AMissingFileCannotBeRead) {
    // No value at all, unlike an empty text, which gives a log with zero runs.
    EXPECT_FALSE(ReadLogFile("/nonexistent/kelvo/graph.csv").has_value());
}

// What repeated short runs appended to one log give: thousands of one-row runs.
std::string RunsOfOneRow(int runs) {
    std::string text;
    for (int run = 0; run < runs; ++run) {
        int s = run * 2;
        text += Header(0) + std::to_string(s / 3600) + ":" + std::to_string(s / 600 % 6) +
                std::to_string(s / 60 % 10) + ":" + std::to_string(s % 60 / 10) +
                std::to_string(s % 10) + ", 2000, 2000, " + std::to_string(50 + run % 9) +
                ", 50,\r\n";
    }
    return text;
}

TEST(LogReader, ALogOfManyRunsIsDrawnInPiecesBoundedByTheWidth) {
    LoadedLog log = ReadLogText(RunsOfOneRow(10000));
    ASSERT_EQ(log.runs, 10000);
    GraphView whole{log.data.last_x - log.data.first_x + 1000, std::nullopt};
    auto frame = BuildGraphFrame(log.data, whole, 500);
    ASSERT_EQ(frame.curves.size(), 4u) << "a curve per quantity, not per run";
    for (const auto& curve : frame.curves) {
        EXPECT_LE(curve.pieces.size(), 502u) << curve.name;
        std::size_t points = 0;
        for (const auto& piece : curve.pieces) points += piece.size();
        EXPECT_LE(points, 2u * 502) << curve.name;
    }
    // The hottest run still shows.
    double hottest = 0;
    for (const auto& piece : frame.curves[0].pieces)
        for (const auto& p : piece) hottest = std::max(hottest, p.y);
    EXPECT_EQ(hottest, 58);
}

TEST(LogLoad, ALogIsReadOnAThreadOfItsOwnAndHandedOverOnce) {
    std::binary_semaphore release(0);
    std::atomic<std::thread::id> reader{};
    LogLoad load([&](std::stop_token) -> std::optional<LoadedLog> {
        reader = std::this_thread::get_id();
        // Read on this thread, the load would wait here until the bound, then be done at once.
        release.try_acquire_for(std::chrono::seconds(30));
        return ReadLogText(RunsOfOneRow(3));
    });
    EXPECT_FALSE(load.done()) << "the reading waits, not the caller";
    release.release();
    ASSERT_TRUE(kelvo_test::Until([&] { return load.done(); }));
    EXPECT_NE(reader.load(), std::this_thread::get_id());
    auto log = load.take();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->runs, 3);
    EXPECT_FALSE(load.take()) << "handed over once";
}

TEST(LogLoad, ALoadDroppedWhileReadingStopsTheReading) {
    std::atomic<bool> started{false}, stopped{false};
    {
        LogLoad load([&](std::stop_token stop) -> std::optional<LoadedLog> {
            started = true;
            while (!stop.stop_requested()) std::this_thread::yield();
            stopped = true;
            return std::nullopt;
        });
        ASSERT_TRUE(kelvo_test::Until([&] { return started.load(); }));
    }
    EXPECT_TRUE(stopped) << "the reader was asked to stop and waited for";
    // The reader of a file watches the token between lines.
    std::stop_source source;
    source.request_stop();
    EXPECT_EQ(ReadLogText(RunsOfOneRow(5000), source.get_token()).rows, 2047u)
        << "it stops at its first look";
}

// The other forms a log comes in: its conversion (CSV or JSON lines, and kelvo-cli's own --csv)
// and kelvo-cli's JSON lines, told apart by their text.
TEST(LogForms, EachFormIsToldFromItsFirstLine) {
    struct Case {
        const char* text;
        LogForm form;
    } cases[] = {
        {"Time:,    MHz(Processor 0),\r\n9:00:00, 2000,", LogForm::ToolCsv},
        {"9:00:00, 2000, 2000, 50, 50,\r\n", LogForm::ToolCsv},
        {"\r\n\xEF\xBB\xBFtime,run,cpu0_mhz\n", LogForm::PlainCsv},
        {"time,cpu0_mhz,cpu1_mhz\n", LogForm::PlainCsv},
        {"\n{\"v\":2,\"type\":\"line\",\"text\":\"x\"}\n", LogForm::JsonLines},
        {"", LogForm::ToolCsv},
    };
    for (const Case& c : cases) EXPECT_EQ(LogFormOf(c.text), c.form) << c.text;
}

TEST(LogForms, IsoDateTimesToTheMillisecondOrTheSecond) {
    struct Case {
        const char* text;
        bool ok;
        int year, month, day;
        double clock_ms;
    } cases[] = {
        {"2026-12-18T21:27:49.250+01:00", true, 2026, 12, 18, Clock(21, 27, 49) + 250},
        {"2026-12-18T21:27:49+01:00", true, 2026, 12, 18, Clock(21, 27, 49)},
        {"2027-01-04T00:00:00.5Z", true, 2027, 1, 4, 500},
        {"2027-01-04 23:59:59", true, 2027, 1, 4, Clock(23, 59, 59)},
        {"2027-01-04", false, 0, 0, 0, 0},
        {"21:27:49", false, 0, 0, 0, 0},
        {"2027-13-04T10:00:00", false, 0, 0, 0, 0},
        {"2027-02-30T10:00:00", false, 0, 0, 0, 0},
        {"2027-01-04T10:00:00.+01:00", false, 0, 0, 0, 0},
        {"2027-01-04T10:00:00 and more", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0;
        double ms = 0;
        ASSERT_EQ(IsoDateTime(c.text, y, m, d, ms), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(y, c.year) << c.text;
        EXPECT_EQ(m, c.month) << c.text;
        EXPECT_EQ(d, c.day) << c.text;
        EXPECT_EQ(ms, c.clock_ms) << c.text;
    }
}

TEST(LogForms, PlainCsvRowsByTheirColumnNamesAcrossRunsAndDays) {
    const std::string text =
        "time,run,cpu0_mhz,cpu1_mhz,cpu0_dts_c,cpu1_dts_c,zone0_num,zone0_temp_c,zone0_tc1,"
        "zone0_tc2,zone0_passive_c,zone0_critical_c,clock_modulation\n"
        "2026-12-18T23:59:59+01:00,1,2000,2000,55,,0,45,0,0,90.0,100.0,0\n"
        "2026-12-19T00:00:01+01:00,1,2000,1000,56,57,0,46,0,0,90.0,100.0,1\n"
        "2026-12-19T00:00:02+01:00,1,2000\n"  // cut short
        "2026-12-19T00:10:00+01:00,2,1000,1000,60,61,0,47,0,0,90.0,100.0,0\n"
        // kelvo-cli's own rows, appended with their header: the Thermal Monitor and TjMax.
        "time,cpu0_mhz,cpu1_mhz,cpu0_dts_c,cpu1_dts_c,cpu0_thermal_monitor,cpu1_thermal_monitor,"
        "cpu0_duty,cpu1_duty,tjmax_c,zone0_temp_c,zone0_passive_c,zone0_critical_c,fan,mechanism\n"
        "2026-12-19T00:10:00.250+01:00,1000,1000,99,98,1,0,0,0,100,66.5,90,100,failed,\n"
        "not a time,1000,1000,99,98,1,0,0,0,100,66.5,90,100,failed,\n";
    LoadedLog log = ReadPlainCsv(text);
    EXPECT_EQ(log.rows, 4u);
    EXPECT_EQ(log.skipped, 2u);
    EXPECT_EQ(log.runs, 1) << "the last rows say no run: the first again";
    EXPECT_EQ(log.date, "2026-12-18");
    const GraphData& d = log.data;
    const double next_day = 24 * 3600 * 1000.0;
    EXPECT_EQ(d.first_x, Clock(23, 59, 59));
    EXPECT_EQ(d.last_x, next_day + Clock(0, 10, 0) + 250) << "to the millisecond";
    EXPECT_THAT(d.dts[0].y, ElementsAre(55, 56, 60, 99));
    EXPECT_THAT(d.dts[1].y, ElementsAre(57, 61, 98)) << "an empty field is no reading";
    ASSERT_EQ(d.zones.size(), 1u);
    EXPECT_EQ(d.zones[0].name, "Zone 0");
    EXPECT_EQ(d.zones[0].passive_c, 90.0);
    EXPECT_EQ(d.tjmax_c, 100);
    ASSERT_GE(d.markers.size(), 1u);
    EXPECT_EQ(d.markers[0].label, "Run 2");
    EXPECT_EQ(d.markers[0].x, next_day + Clock(0, 10, 0));
    bool modulated = false, thermal_monitor = false;
    for (const GraphSpan& span : d.spans) {
        modulated = modulated || (span.kind == SpanKind::Modulation && span.processor == -1);
        thermal_monitor =
            thermal_monitor || (span.kind == SpanKind::ThermalMonitor && span.processor == 0);
    }
    EXPECT_TRUE(modulated);
    EXPECT_TRUE(thermal_monitor);
}

TEST(LogForms, JsonLinesOfARunAndOfAConversion) {
    const std::string run =
        R"j({"text":"Processor: Savrin\u00AE M Processor (6EXh)","type":"line","v":2})j"
        "\n"
        R"j({"datetime":"2027-01-04T14:05:55.081+00:00","event":"level_started","level":"TDP%","processors":[0,1],"t_ms":1,"type":"event","v":2})j"
        "\n"
        R"j({"datetime":"2027-01-04T14:05:55.092+00:00","processors":[{"cpu":0,"dts_c":46,"duty":0,"mhz":2000,"thermal_monitor":false},{"cpu":1,"dts_c":null,"duty":4,"mhz":2000,"thermal_monitor":true}],"selected_zone":0,"t_ms":2,"time":"14:05:55","tjmax_c":100,"type":"sample","v":2,"zones":[{"critical_c":100.0,"name":"\\_TZ.THRM_0","passive_c":90.0,"temp_c":36.0}]})j"
        "\n"
        "{broken\n"
        R"j({"datetime":"2027-01-04T14:06:15.229+00:00","event":"throttle_found","level":"TDP%","processors":[1],"t_ms":3,"type":"event","v":2})j"
        "\n"
        R"j({"exit_status":3,"throttled_levels":["TDP%"],"type":"end","v":2})j"
        "\n";
    LoadedLog log = ReadJsonLines(run);
    EXPECT_EQ(log.rows, 1u);
    EXPECT_EQ(log.skipped, 1u);
    EXPECT_EQ(log.runs, 1);
    EXPECT_EQ(log.processor, "Savrin\xAE M Processor (6EXh)") << "in the system's text";
    EXPECT_EQ(log.date, "2027-01-04");
    const GraphData& d = log.data;
    EXPECT_EQ(d.tjmax_c, 100);
    EXPECT_THAT(d.dts[0].y, ElementsAre(46));
    EXPECT_TRUE(d.dts[1].y.empty()) << "no readout";
    ASSERT_EQ(d.zones.size(), 1u);
    EXPECT_EQ(d.zones[0].name, "\\_TZ.THRM_0");
    ASSERT_EQ(d.markers.size(), 2u);
    EXPECT_EQ(d.markers[0].label, "TDP% [Processors 0+1]");
    EXPECT_EQ(d.markers[1].label, "Throttled at TDP%");
    EXPECT_EQ(d.markers[1].x, Clock(14, 6, 15) + 229);
    std::vector<std::pair<SpanKind, int>> spans;
    for (const GraphSpan& span : d.spans) spans.emplace_back(span.kind, span.processor);
    EXPECT_THAT(spans, ElementsAre(std::pair{SpanKind::ThermalMonitor, 1},
                                   std::pair{SpanKind::Modulation, 1}));

    const std::string converted =
        R"j({"time":"2026-12-18T21:27:49+01:00","run":1,"cpu0_mhz":2000,"cpu1_mhz":null,"cpu0_dts_c":61,"cpu1_dts_c":null,"clock_modulation":0})j"
        "\n"
        R"j({"time":"2026-12-18T21:27:50+01:00","run":1,"cpu0_mhz":1000,"cpu1_mhz":null,"cpu0_dts_c":62,"cpu1_dts_c":null,"clock_modulation":1,"profile":"failed-fan"})j"
        "\n";
    LoadedLog rows = ReadAnyLogText(converted);
    EXPECT_EQ(rows.rows, 2u);
    EXPECT_EQ(rows.profile, "failed-fan") << "a line that names its profile";
    EXPECT_THAT(rows.data.mhz[0].y, ElementsAre(2000, 1000));
    EXPECT_TRUE(rows.data.mhz[1].y.empty());
    EXPECT_EQ(rows.data.first_x, Clock(21, 27, 49));
}

}  // namespace
