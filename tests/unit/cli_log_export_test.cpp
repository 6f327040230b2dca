// The CSV log in the forms today's tools read: plain columns, ISO 8601 date-times whose day is
// worked out from the file's time, runs of an appended log, JSON lines.
#include "app/cli_log_export.h"

#include "app/cli_csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::time::LocalTime;
using testing::ElementsAre;

constexpr const char* kHeader =
    "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),"
    "TZ Num,   Temp \xB0"
    "C,    TC1,    TC2,   PSV \xB0"
    "C,   CRT: \xB0"
    "C,\r\n";

std::string Row(const char* clock,
                const char* rest = " 2000, 1000, 61, 0,  0, 45, 2, 5, 90.0, 100.0,") {
    return std::string(clock) + "," + rest + "\r\n";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A zone with a rule of its own, so that the offsets do not depend on the host's.
class LogExportTest : public testing::Test {
protected:
    void SetUp() override { setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1); }
    void TearDown() override { unsetenv("TZ"); }

    static LocalTime Written(int year, int month, int day, int hour, int minute, int second) {
        return LocalTime{year, month, day, 0, hour, minute, second, 0, 0};
    }
};

TEST_F(LogExportTest, PlainColumnsUtf8AndNoEmptyLastColumn) {
    auto out = ExportLog(std::string(kHeader) + Row("9:05:07"), Written(2026, 12, 18, 9, 5, 8),
                         LogExportFormat::Csv);
    EXPECT_EQ(out.rows, 1u);
    EXPECT_THAT(Lines(out.text),
                ElementsAre("time,run,cpu0_mhz,cpu1_mhz,cpu0_dts_c,cpu1_dts_c,zone0_num,"
                            "zone0_temp_c,zone0_tc1,zone0_tc2,zone0_passive_c,zone0_critical_c,"
                            "clock_modulation",
                            "2026-12-18T09:05:07-05:00,1,2000,1000,61,,0,45,2,5,90.0,100.0,0"))
        << "a sensor without a readout (0) is left empty";
    EXPECT_EQ(out.text.find('\r'), std::string::npos);
    EXPECT_EQ(out.text.find('\xB0'), std::string::npos);
}

TEST_F(LogExportTest, TheDayIsWorkedOutBackFromTheFilesTimeAcrossMidnight) {
    std::string log =
        std::string(kHeader) + Row("23:59:58") + Row("23:59:59") + Row("0:00:00") + Row("0:00:01");
    struct Case {
        const char* name;
        LocalTime written;
        const char* first;  // the first row's date-time
        const char* last;
    } cases[] = {
        {"written right after the last row", Written(2026, 12, 19, 0, 0, 2),
         "2026-12-18T23:59:58-05:00", "2026-12-19T00:00:01-05:00"},
        {"written later that day", Written(2026, 12, 19, 17, 30, 0), "2026-12-18T23:59:58-05:00",
         "2026-12-19T00:00:01-05:00"},
        // The file's time comes from a coarse clock, a row's is cut to its second: a file
        // time a moment before the last row's is the same day's, not the day before's.
        {"a file time a moment before the last row's", Written(2026, 12, 19, 0, 0, 0),
         "2026-12-18T23:59:58-05:00", "2026-12-19T00:00:01-05:00"},
        {"a file time a minute before the last row's", Written(2026, 12, 19, 0, 0, 1),
         "2026-12-18T23:59:58-05:00", "2026-12-19T00:00:01-05:00"},
        {"across the year", Written(2027, 1, 1, 0, 0, 5), "2026-12-31T23:59:58-05:00",
         "2027-01-01T00:00:01-05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = Lines(ExportLog(log, c.written, LogExportFormat::Csv).text);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[1].substr(0, lines[1].find(',')), c.first);
        EXPECT_EQ(lines[4].substr(0, lines[4].find(',')), c.last);
    }
    // A last row before midnight in a file written after it: the row is the day before's.
    auto evening = Lines(ExportLog(std::string(kHeader) + Row("23:59:59"),
                                   Written(2026, 12, 19, 0, 0, 5), LogExportFormat::Csv)
                             .text);
    ASSERT_EQ(evening.size(), 2u);
    EXPECT_EQ(evening[1].substr(0, evening[1].find(',')), "2026-12-18T23:59:59-05:00");
}

TEST_F(LogExportTest, EachRowHasItsOwnDaysOffset) {
    auto lines = Lines(ExportLog(std::string(kHeader) + Row("12:00:00"),
                                 Written(2026, 7, 1, 12, 0, 1), LogExportFormat::Csv)
                           .text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, lines[1].find(',')), "2026-07-01T12:00:00-04:00") << "summer";
}

TEST_F(LogExportTest, RunsOfAnAppendedLogAndModulationAreColumnsOfTheirOwn) {
    std::string two_zones =
        " 2000, 2000, 70, 69,  0, 50, 2, 5, 90.0, 100.0, On Demand Clock Modulation detected,"
        "  1, 48, 2, 5, 88.0, 98.0,";
    std::string log = std::string(kHeader) + Row("10:00:00") + "a line that is no row\r\n" +
                      kHeader + Row("10:00:01", two_zones.c_str());
    auto out = ExportLog(log, Written(2026, 12, 18, 10, 0, 2), LogExportFormat::Csv);
    EXPECT_EQ(out.rows, 2u);
    EXPECT_EQ(out.skipped, 1u);
    auto lines = Lines(out.text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], testing::HasSubstr(",zone1_num,zone1_temp_c,"));
    EXPECT_EQ(lines[1], "2026-12-18T10:00:00-05:00,1,2000,1000,61,,0,45,2,5,90.0,100.0,,,,,,,0");
    EXPECT_EQ(
        lines[2],
        "2026-12-18T10:00:01-05:00,2,2000,2000,70,69,0,50,2,5,90.0,100.0,1,48,2,5,88.0,98.0,1");
}

TEST_F(LogExportTest, JsonLinesHoldNumbersAndNullsInColumnOrder) {
    auto out = ExportLog(std::string(kHeader) + Row("9:05:07"), Written(2026, 12, 18, 9, 5, 8),
                         LogExportFormat::JsonLines);
    auto lines = Lines(out.text);
    ASSERT_EQ(lines.size(), 1u) << "no header line";
    auto row = nlohmann::ordered_json::parse(lines[0]);
    EXPECT_EQ(row.begin().key(), "time");
    EXPECT_EQ(row["time"], "2026-12-18T09:05:07-05:00");
    EXPECT_EQ(row["run"], 1);
    EXPECT_EQ(row["cpu0_mhz"], 2000);
    EXPECT_EQ(row["cpu0_dts_c"], 61);
    EXPECT_TRUE(row["cpu1_dts_c"].is_null());
    EXPECT_EQ(row["zone0_passive_c"], 90.0);
    EXPECT_EQ(row["clock_modulation"], 0);
}

// Rows that are no rows are counted by why, so that a conversion never drops them unsaid.
TEST_F(LogExportTest, SkippedRowsAreCountedWithTheirReasons) {
    std::string log = std::string(kHeader) + Row("10:00:00") + "a line that is no row\r\n" +
                      "noon, 1, 2, 3, 4,\r\n" + "10:00:01, 2000, 1000,\r\n" +
                      Row("10:00:02", " 2000, 1000, 61, 0,  0, 45, 2,") + Row("10:00:03");
    auto out = ExportLog(log, Written(2026, 12, 18, 10, 0, 4), LogExportFormat::Csv);
    EXPECT_EQ(out.rows, 2u);
    EXPECT_EQ(out.skipped, 4u);
    EXPECT_EQ(out.no_clock, 1u);
    EXPECT_EQ(out.too_few_fields, 2u);
    EXPECT_EQ(out.broken_zones, 1u);
    EXPECT_EQ(SkippedRowsText(out),
              "4 of 6 rows skipped: 1 without a time of day, 2 with fewer than the time and the "
              "four processor fields, 1 whose zone fields are no whole groups of six");
    auto clean = ExportLog(std::string(kHeader) + Row("10:00:00"), Written(2026, 12, 18, 10, 0, 4),
                           LogExportFormat::Csv);
    EXPECT_EQ(SkippedRowsText(clean), "") << "nothing said when nothing was skipped";
}

// JSON has no nan or infinity: a number column holds a number or null, never a string.
TEST_F(LogExportTest, NumbersJsonCannotHoldAreNull) {
    auto out = ExportLog(
        std::string(kHeader) + Row("9:05:07", " nan, 1e400, -inf, 0,  0, INF, 2, 5, 1e-400, x,"),
        Written(2026, 12, 18, 9, 5, 8), LogExportFormat::JsonLines);
    auto lines = Lines(out.text);
    ASSERT_EQ(lines.size(), 1u);
    auto row = nlohmann::ordered_json::parse(lines[0]);
    for (const char* column : {"cpu0_mhz", "cpu1_mhz", "cpu0_dts_c", "zone0_temp_c"})
        EXPECT_TRUE(row[column].is_null()) << column << " in " << lines[0];
    EXPECT_TRUE(row["zone0_passive_c"].is_number()) << "too small is 0, a number: " << lines[0];
    EXPECT_EQ(row["zone0_critical_c"], "x") << "text that is no number stays as it is";
    EXPECT_EQ(row["zone0_tc1"], 2);
}

TEST_F(LogExportTest, ALogWithoutRowsExportsNone) {
    auto out = ExportLog(std::string(kHeader) + "just words\r\n", Written(2026, 12, 18, 9, 0, 0),
                         LogExportFormat::Csv);
    EXPECT_EQ(out.rows, 0u);
    EXPECT_EQ(out.skipped, 1u);
}

// kelvo-cli --csv's rows: every processor and zone of the poll, the time to the millisecond, the
// fan and each processor's mechanism as given.
TEST(CliCsv, ARowForEachPollUnderItsHeader) {
    EXPECT_EQ(CsvHeader(1, 0),
              "time,cpu0_mhz,cpu0_dts_c,cpu0_thermal_monitor,cpu0_duty,tjmax_c,"
              "fan,cpu0_mechanism\n");
    Readings r;
    r.tjmax_c = 100;
    r.processors = {{2000, 61, false, 0}, {1000, std::nullopt, true, 4}};
    r.zones = {{"\\_TZ.THRM", 45.5, 90, 100}};
    LocalTime at{2026, 12, 18, 5, 21, 27, 49, 7, 60};
    at.utc_offset_min = 60;
    EXPECT_EQ(CsvHeader(2, 2),
              "time,cpu0_mhz,cpu1_mhz,cpu0_dts_c,cpu1_dts_c,cpu0_thermal_monitor,"
              "cpu1_thermal_monitor,cpu0_duty,cpu1_duty,tjmax_c,zone0_temp_c,zone0_passive_c,"
              "zone0_critical_c,zone1_temp_c,zone1_passive_c,zone1_critical_c,fan,"
              "cpu0_mechanism,cpu1_mechanism\n");
    // A zone the poll did not read stays empty, as does a sensor without a readout.
    EXPECT_EQ(CsvRow(r, at, 2, "level 0 of 2", {"", "Thermal Monitor"}),
              "2026-12-18T21:27:49.007+01:00,2000,1000,61,,0,1,0,4,100,45.5,90,100,,,,"
              "level 0 of 2,,Thermal Monitor\n");
    r.tjmax_c = 0;
    r.zones.clear();
    EXPECT_EQ(CsvRow(r, at, 0, "", {"passive cooling", ""}),
              "2026-12-18T21:27:49.007+01:00,2000,1000,61,,0,1,0,4,,,passive cooling,\n");
    EXPECT_EQ(CsvRow(r, at, 0, "", {}), "2026-12-18T21:27:49.007+01:00,2000,1000,61,,0,1,0,4,,,,\n")
        << "a processor without a cell leaves its column empty";
}

// The mechanism's cell names what slows the processor while its busy spell goes on: nothing
// and a spell that ended are empty cells, a machine that cannot tell says so in each.
TEST(CliCsv, TheMechanismCellNamesWhatSlowsTheProcessorWhileItIsBusy) {
    struct Case {
        platform::ThrottleReason reason;
        const char* cell;
    } cases[] = {
        {{"Thermal Monitor", 100.0, 79.5, true}, "Thermal Monitor"},
        {{"passive cooling", 91.0, 12.0, true}, "passive cooling"},
        {{"Thermal Monitor", 100.0, 79.5, false}, ""},  // it idles since
        {{"none", std::nullopt, std::nullopt, true}, ""},
        {{"none", std::nullopt, std::nullopt, false}, ""},
        {{"unknown", std::nullopt, std::nullopt, false}, "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MechanismCell(c.reason), c.cell) << c.reason.reason << " " << c.reason.busy;
}

// A log is read twice and never held: the first reading finds the zones and the last row's day,
// the second writes each row as soon as it is read, so that memory stays flat however long the
// log. The output is that of the whole log converted at once.
TEST_F(LogExportTest, TheSecondReadingWritesEachRowAsItIsRead) {
    std::vector<std::string> log_lines{
        kHeader, Row("23:59:59"), "a line that is no row\r\n",
        Row("0:00:00", " 2000, 1000, 61, 0,  0, 45, 2, 5, 90.0, 100.0,  1, 44, 2, 5, 88.0, 98.0,"),
        Row("0:00:01")};
    std::size_t handed = 0;  // lines handed out by the reading under way
    int readings = 0;
    LogLines lines = [&](const std::function<void(std::string_view, bool)>& line) {
        ++readings;
        handed = 0;
        for (const auto& l : log_lines) {
            ++handed;
            line(std::string_view(l).substr(0, l.find('\n')), true);
        }
        return true;
    };
    auto survey = SurveyLog(lines);
    ASSERT_TRUE(survey);
    EXPECT_EQ(survey->rows, 3u);
    EXPECT_EQ(survey->skipped, 1u);
    EXPECT_EQ(survey->zones, 2u) << "the widest row's";
    EXPECT_EQ(survey->last_day, 1);
    EXPECT_EQ(survey->last_clock_s, 1);

    std::vector<std::pair<std::string, std::size_t>> written;  // each line, and when
    handed = 0;
    ASSERT_TRUE(WriteLog(lines, *survey, Written(2026, 12, 19, 0, 0, 2), LogExportFormat::Csv,
                         [&](std::string_view text) {
                             written.emplace_back(std::string(text), handed);
                             return true;
                         }));
    EXPECT_EQ(readings, 2);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0].second, 0u) << "the header before any line of the second reading";
    EXPECT_EQ(written[1].second, 2u) << "the first row as soon as it was read";
    EXPECT_EQ(written[3].second, 5u);

    std::string whole;
    for (const auto& l : log_lines) whole += l;
    std::string joined;
    for (const auto& [text, at] : written) joined += text;
    EXPECT_EQ(joined, ExportLog(whole, Written(2026, 12, 19, 0, 0, 2), LogExportFormat::Csv).text);
    EXPECT_EQ(written[1].first.substr(0, 25), "2026-12-18T23:59:59-05:00");

    // A failed write ends the conversion there.
    int writes = 0;
    EXPECT_FALSE(WriteLog(lines, *survey, Written(2026, 12, 19, 0, 0, 2), LogExportFormat::Csv,
                          [&](std::string_view) { return ++writes < 2; }));
    EXPECT_EQ(writes, 2);
    // A log that could not be read gives no survey.
    EXPECT_FALSE(
        SurveyLog([](const std::function<void(std::string_view, bool)>&) { return false; }));
}

// A line longer than any row is skipped with its own reason, never held whole.
TEST_F(LogExportTest, ALineLongerThanAnyRowIsSkippedWithItsReason) {
    LogLines lines = [](const std::function<void(std::string_view, bool)>& line) {
        std::string row = Row("10:00:00");
        line(std::string_view(row).substr(0, row.find('\n')), true);
        line(std::string(LongestLogLine, 'x'), false);
        return true;
    };
    auto survey = SurveyLog(lines);
    ASSERT_TRUE(survey);
    EXPECT_EQ(survey->rows, 1u);
    EXPECT_EQ(survey->too_long, 1u);
    EXPECT_EQ(SkippedRowsText(*survey), "1 of 2 rows skipped: 1 longer than any row (64 KiB)");
}

}  // namespace
