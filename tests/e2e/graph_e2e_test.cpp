// The Temperature Graph window of the real kelvo: a workload test heating the processors until
// they protect themselves, drawn live, and a CSV log of two runs read back into the same view.
// The pictures go to build/screens/ with the others.
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "screens.h"
#include "support/json_lines.h"

namespace {

using namespace kelvo_e2e;

// The graph's colours: the temperature curves, the TjMax line, the strip of a Thermal Monitor
// span (in its lane above the plot), the throttle marker and the marker of a log's next run.
const QRgb kDts0 = qRgb(0, 114, 178), kDts1 = qRgb(213, 94, 0), kZone = qRgb(204, 121, 167);
const QRgb kTjMax = qRgb(70, 70, 70), kThrottled = qRgb(204, 51, 17), kLogRun = qRgb(51, 34, 136);
const QRgb kThermalMonitorStrip = qRgb(170, 51, 119);
const QRgb kScenario = qRgb(51, 187, 238);  // the marker of a scripted change played

// Pixels within `tolerance` of `colour` in every channel (blended shades round either way).
int CountNear(const QImage& image, QRgb colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    return n;
}

// The mean height on the picture of the pixels of `colours` in the first and in the last
// quarter of the columns they occupy in the plot (above the legend and the window's buttons):
// a rising curve is higher (a smaller y) at its end.
std::pair<double, double> StartAndEndHeight(const QImage& image, const std::vector<QRgb>& colours) {
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < image.height() * 3 / 4; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::find(colours.begin(), colours.end(), image.pixel(x, y) | 0xFF000000u) !=
                colours.end())
                points.emplace_back(x, y);
    if (points.empty()) return {0, 0};
    auto [lo, hi] = std::minmax_element(points.begin(), points.end());
    int left = lo->first, right = hi->first, quarter = std::max(1, (right - left) / 4);
    double start = 0, end = 0;
    int ns = 0, ne = 0;
    for (auto [x, y] : points) {
        if (x <= left + quarter) start += y, ++ns;
        if (x >= right - quarter) end += y, ++ne;
    }
    return {start / std::max(ns, 1), end / std::max(ne, 1)};
}

int WindowsOf(const std::string& list, int templ) {
    int n = 0;
    for (const auto& line : Lines(list))
        n += line.find("\t" + std::to_string(templ) + "\t") != std::string::npos;
    return n;
}

class KelvoE2eGraph : public KelvoE2eScreens {
protected:
    RunResult Cli(const std::vector<std::string>& args) {
        std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KELVO_MACHINE=" +
            kelvo_test::shell_quote(machine_.dir().string()) + " LC_ALL=C.UTF-8 " +
            kelvo_test::shell_quote(KELVO_CLI_PATH);
        for (const auto& a : args) command += " " + kelvo_test::shell_quote(a);
        return kelvo_test::run_command(command);
    }
    std::string Slurp(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void OpenGraph() {
        ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_TEMPERATURE_GRAPH)}).exit_code, 0);
        ASSERT_TRUE(WaitForWindow(IDD_GRAPH));
    }
};

TEST_F(KelvoE2eGraph, AWorkloadTestIsDrawnLiveUpToWhereItThrottled) {
    // The shipped notebook whose fan has failed, its model ten times faster than the clock: a
    // dual-core TDP% load reaches TjMax after about 80 model seconds, some eight seconds.
    ASSERT_EQ(Sim({"boot", "--profile", "failed-fan", "--acceleration", "10"}).exit_code, 0);
    ASSERT_TRUE(SetDword("Flags", "0x001E0014"));  // test mode polling for changes, 30 s a level
    ASSERT_TRUE(SetDword("PollPeriod", "100"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 100 mSec."));
    OpenGraph();
    EXPECT_EQ(Text(IDD_GRAPH, IDC_GRAPH_STATUS), "Live: 0 readings");
    // Asked again, the window comes forward instead of opening twice.
    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_TEMPERATURE_GRAPH)}).exit_code, 0);
    EXPECT_EQ(WindowsOf(Windows(), 140), 1) << Windows();
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_GRAPH), Id(IDC_GRAPH_WINDOW), "1 minute"}).exit_code, 0);

    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "wait", Id(IDD_WORKLOAD_PREFS), Id(kIdOk), "OK"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(IDC_CLEAR_ALL)}).exit_code, 0);
    for (int row = 0; row < 3; ++row)  // the Dual Core column
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(LevelBox(row, 2))}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdOk)}).exit_code, 0);
    ASSERT_TRUE(WaitFor("** Test Ends **"));
    auto pane = Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out;
    ASSERT_NE(pane.find("Thermal Monitor detected"), std::string::npos) << pane;

    // The window redraws twice a second: the picture is taken once it shows the throttling.
    QImage graph;
    bool drawn = WaitUntil(
        [&] {
            graph = Draw(Id(IDD_GRAPH), "temperature-graph");
            return !graph.isNull() && CountNear(graph, kThrottled, 0) > 50;
        },
        10000);
    ASSERT_TRUE(drawn) << "no throttle marker in the picture";
    EXPECT_GT(CountColours(graph, {kDts0, kDts1})[kDts1] + CountColours(graph, {kDts0})[kDts0],
              200);
    auto [start, end] = StartAndEndHeight(graph, {kDts0, kDts1});
    EXPECT_GT(start - end, 60)
        << "the processors' curve rises from the test's start to the throttling";
    auto [zone_start, zone_end] = StartAndEndHeight(graph, {kZone});
    EXPECT_GT(zone_start - zone_end, 10) << "the zone, slower, warms too";
    EXPECT_GT(CountColours(graph, {kTjMax})[kTjMax], 200) << "the TjMax line across the plot";
    EXPECT_GT(CountNear(graph, kThermalMonitorStrip, 8), 20) << "the Thermal Monitor's span";
    std::string status = Text(IDD_GRAPH, IDC_GRAPH_STATUS);
    EXPECT_EQ(status.rfind("Live: ", 0), 0u) << status;
    EXPECT_NE(status, "Live: 0 readings");

    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

// The other shipped thermal notebooks under a dual-core TDP% test, drawn for docs/: the
// default settles below TjMax and runs its level out; the hot room throttles after about four
// model minutes, thin-notebook by passive cooling after about half a minute.
TEST_F(KelvoE2eGraph, TheThermalNotebooksUnderADualTdpTestAreDrawn) {
    struct Case {
        const char* profile;
        bool throttles;
    } cases[] = {{"default", false}, {"hot-room", true}, {"thin-notebook", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_EQ(Sim({"boot", "--profile", c.profile, "--acceleration", "20"}).exit_code, 0);
        ASSERT_TRUE(SetDword("Flags", "0x00140014"));  // polling for changes, 20 s a level
        ASSERT_TRUE(SetDword("PollPeriod", "200"));
        auto kelvo = StartKelvo();
        ASSERT_TRUE(WaitFor("Polling Period: 200 mSec."));
        OpenGraph();
        ASSERT_EQ(Sim({"ui", "select", Id(IDD_GRAPH), Id(IDC_GRAPH_WINDOW), "1 minute"}).exit_code,
                  0);
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
        ASSERT_EQ(Sim({"ui", "wait", Id(IDD_WORKLOAD_PREFS), Id(kIdOk), "OK"}).exit_code, 0);
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(IDC_CLEAR_ALL)}).exit_code, 0);
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(LevelBox(0, 2))}).exit_code, 0);
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdOk)}).exit_code, 0);
        std::string pane;
        ASSERT_TRUE(WaitUntil(
            [&] {
                pane = Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out;
                return pane.find("** Test Ends **") != std::string::npos;
            },
            60000))
            << pane;
        QImage graph;
        bool drawn = WaitUntil(
            [&] {
                graph = Draw(Id(IDD_GRAPH), std::string("temperature-graph-") + c.profile);
                return !graph.isNull() && (CountNear(graph, kThrottled, 0) > 50) == c.throttles;
            },
            10000);
        EXPECT_TRUE(drawn) << (c.throttles ? "no throttle marker" : "a throttle marker") << "\n"
                           << pane;
        auto [start, end] = StartAndEndHeight(graph, {kDts0, kDts1});
        EXPECT_GT(start - end, 15) << "the processors' curve rises under the load";
        EXPECT_EQ(ExitKelvo(*kelvo), 0);
        ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
    }
}

// A lab plays a change on the machine under a running monitor: the graph marks it.
TEST_F(KelvoE2eGraph, AnEventPlayedUnderTheMonitorIsMarkedOnTheLiveGraph) {
    ASSERT_EQ(Sim({"boot"}).exit_code, 0);
    ASSERT_TRUE(SetDword("PollPeriod", "100"));
    auto kelvo = StartKelvo();  // the monitor starts by itself
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    OpenGraph();
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_GRAPH), Id(IDC_GRAPH_WINDOW), "1 minute"}).exit_code, 0);
    QImage before = Draw(Id(IDD_GRAPH), "graph-before-event");
    EXPECT_EQ(CountNear(before, kScenario, 0), 0) << "nothing played yet";

    auto story = machine_.dir() / "fan-fails.toml";
    std::ofstream(story) << "[[event]]\nat_s = 0\nfan = \"failed\"\n";
    auto played = Sim({"play", story.string()});
    ASSERT_EQ(played.exit_code, 0) << played.err;
    QImage graph;
    bool drawn = WaitUntil(
        [&] {
            graph = Draw(Id(IDD_GRAPH), "graph-event-played");
            return !graph.isNull() && CountNear(graph, kScenario, 0) > 50;
        },
        10000);
    EXPECT_TRUE(drawn) << "no marker of the event in the picture";
    auto status = Sim({"status"}).out;
    EXPECT_EQ(status.find("event at"), std::string::npos) << "it applied: " << status;

    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

TEST_F(KelvoE2eGraph, ALogOfTwoRunsIsReadBackIntoTheSameView) {
    // Two runs appended to one log with both zones, the second after a gap, warming and
    // modulated at its end.
    auto log = machine_.dir() / "graph-log.csv";
    {
        std::ofstream out(log, std::ios::binary);
        const char* header =
            "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),"
            "TZ Num,   Temp \xB0"
            "C,    TC1,    TC2,   PSV \xB0"
            "C,   CRT: \xB0"
            "C,"
            "TZ Num,   Temp \xB0"
            "C,    TC1,    TC2,   PSV \xB0"
            "C,   CRT: \xB0"
            "C,\r\n";
        for (int run = 0; run < 2; ++run) {
            out << header;
            for (int s = 0; s < 30; ++s) {
                int t = 40 + s + run * 20, second = run * 40 + s;
                out << "9:" << (10 + second / 60) << ":" << (second % 60 < 10 ? "0" : "")
                    << second % 60 << ", 2000, 2000, " << t << ", " << t - 1 << ",  0, " << 30 + s
                    << ", 0, 0, 90.0, 100.0"
                    << (run == 1 && s > 25 ? ", On Demand Clock Modulation detected" : "")
                    << ",  1, " << 28 + s << ", 0, 0, 88.0, 98.0"
                    << (run == 1 && s > 25 ? ", On Demand Clock Modulation detected" : "")
                    << ",\r\n";
            }
        }
    }
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    OpenGraph();
    ASSERT_EQ(Sim({"ui", "select", Id(IDD_GRAPH), Id(IDC_GRAPH_WINDOW), "5 minutes"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "set", Id(IDD_GRAPH), Id(IDC_GRAPH_FILE), log.string()}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_GRAPH), Id(IDC_GRAPH_OPEN)}).exit_code, 0);
    ASSERT_EQ(
        Sim({"ui", "wait", Id(IDD_GRAPH), Id(IDC_GRAPH_STATUS), "graph-log.csv: 2 run(s), 60 rows"})
            .exit_code,
        0)
        << Text(IDD_GRAPH, IDC_GRAPH_STATUS);
    QImage graph;
    bool drawn = WaitUntil(
        [&] {
            graph = Draw(Id(IDD_GRAPH), "temperature-graph-log");
            return !graph.isNull() && CountColours(graph, {kLogRun})[kLogRun] > 50;
        },
        10000);
    EXPECT_TRUE(drawn) << "no marker of the second run";
    EXPECT_GT(CountColours(graph, {kZone})[kZone], 100);
    auto [start, end] = StartAndEndHeight(graph, {kDts0});
    EXPECT_GT(start - end, 20);
    // Back to the session's own readings.
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_GRAPH), Id(IDC_GRAPH_LIVE)}).exit_code, 0);
    EXPECT_EQ(Text(IDD_GRAPH, IDC_GRAPH_STATUS).rfind("Live: ", 0), 0u);
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

// One throttling test on the notebook whose fan failed gives every kind of log: the tool's CSV
// log, its conversion to CSV and to JSON lines, the run's own JSON lines and its --csv rows.
// Each is drawn without a window, as PNG and as SVG, with the graph's curves and a title.
TEST_F(KelvoE2eGraph, EveryKindOfLogIsPlottedToAPictureWithoutAWindow) {
    ASSERT_EQ(Sim({"boot", "--profile", "failed-fan", "--acceleration", "10"}).exit_code, 0);
    const fs::path dir = machine_.dir();
    RunResult run =
        Cli({"test", "--levels", "TDP%", "--cores", "dual", "--duration", "30", "--poll", "250",
             "--json", "--log", (dir / "run.csv").string(), "--csv", (dir / "rows.csv").string()});
    ASSERT_EQ(run.exit_code, 3) << run.err;
    std::ofstream(dir / "run.jsonl", std::ios::binary) << run.out;
    for (const char* to : {"csv", "jsonl"}) {
        RunResult converted = Cli({"log", (dir / "run.csv").string(), "--to", to});
        ASSERT_EQ(converted.exit_code, 0) << converted.err;
        std::ofstream(dir / (std::string("converted.") + to), std::ios::binary) << converted.out;
    }
    std::string date;
    for (const auto& line : kelvo_test::JsonLines(run.out))
        if (line.contains("datetime") && date.empty())
            date = line["datetime"].get<std::string>().substr(0, 10);
    ASSERT_EQ(date.size(), 10u);

    struct Case {
        const char* log;
        std::string title;
        bool levels;  // the log knows TjMax and the levels
    } cases[] = {
        {"run.csv", "run.csv: " + date, false},
        {"converted.csv", "converted.csv: " + date, false},
        {"converted.jsonl", "converted.jsonl: " + date, false},
        {"rows.csv", "rows.csv: " + date, false},
        // The run's own lines name the machine and its profile as its start event gives them.
        {"run.jsonl",
         "run.jsonl: Savrin\u00AE M Processor (6EXh), machine " + dir.filename().string() +
             ", profile failed-fan, " + date,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const fs::path png = dir / (std::string(c.log) + ".png");
        RunResult r = Cli({"plot", (dir / c.log).string(), "-o", png.string(), "--width", "900",
                           "--height", "500"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        QImage picture(QString::fromStdString(png.string()));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(900, 500));
        // The processors' curves, rising to where the processor throttled, and the zone's.
        EXPECT_GT(CountColours(picture, {kDts0})[kDts0] + CountColours(picture, {kDts1})[kDts1],
                  200);
        auto [start, end] = StartAndEndHeight(picture, {kDts0, kDts1});
        EXPECT_GT(start - end, 60) << "the curve rises from the test's start to the throttling";
        EXPECT_GT(CountColours(picture, {kZone})[kZone], 100);
        if (c.levels) {
            EXPECT_GT(CountColours(picture, {kTjMax})[kTjMax], 200) << "the TjMax line";
            EXPECT_GT(CountNear(picture, kThrottled, 0), 50) << "the throttle marker";
        }
        picture.save(QString::fromStdString(Screen(std::string("plot-") + c.log).string()));

        const fs::path svg = dir / (std::string(c.log) + ".svg");
        r = Cli({"plot", (dir / c.log).string(), "-o", svg.string(), "--width", "900", "--height",
                 "500"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string text = Slurp(svg);
        EXPECT_EQ(text.rfind("<?xml", 0), 0u);
        EXPECT_NE(text.find("viewBox=\"0 0 900 500\""), std::string::npos);
        EXPECT_NE(text.find(">" + c.title + "</text>"), std::string::npos) << "the title, as text";
        EXPECT_NE(text.find(">DTS 1</text>"), std::string::npos) << "the legend";
        if (c.levels) {
            EXPECT_NE(text.find("Throttled at TDP%"), std::string::npos);
        }
    }

    // The run's own rows are to the millisecond: no two polls a quarter second apart share a
    // time, where the tool's log (whole seconds) repeats them.
    auto rows = Lines(Slurp(dir / "rows.csv"));
    ASSERT_GE(rows.size(), 10u);
    EXPECT_EQ(rows[0],
              "time,cpu0_mhz,cpu1_mhz,cpu0_dts_c,cpu1_dts_c,cpu0_thermal_monitor,"
              "cpu1_thermal_monitor,cpu0_duty,cpu1_duty,tjmax_c,zone0_temp_c,zone0_passive_c,"
              "zone0_critical_c,zone1_temp_c,zone1_passive_c,zone1_critical_c,fan,"
              "cpu0_mechanism,cpu1_mechanism");
    std::set<std::string> times;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        auto fields = CsvFields(rows[i]);
        ASSERT_EQ(fields.size(), 19u) << rows[i];
        EXPECT_TRUE(std::regex_match(
            fields[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
            << fields[0];
        times.insert(fields[0]);
        EXPECT_EQ(fields[16], "failed") << "the fan, as the platform shows it";
        // Well below TjMax nothing slows the loaded dies yet.
        if (std::stoi(fields[3]) <= 95 && std::stoi(fields[4]) <= 95) {
            EXPECT_EQ(fields[17], "") << rows[i];
            EXPECT_EQ(fields[18], "") << rows[i];
        }
    }
    EXPECT_EQ(times.size(), rows.size() - 1) << "every time differs";
    // The test ends at the poll that read the throttle: its row is the last, and names what
    // slowed each processor; the throttle_found event follows it.
    auto last = CsvFields(rows.back());
    EXPECT_EQ(last[5] + last[6], "11") << rows.back();
    EXPECT_EQ(last[17], "Thermal Monitor") << rows.back();
    EXPECT_EQ(last[18], "Thermal Monitor") << rows.back();
    std::string throttle_found;
    for (const auto& line : kelvo_test::JsonLines(run.out))
        if (line.value("event", "") == "throttle_found") throttle_found = line["datetime"];
    EXPECT_LE(last[0], throttle_found) << "the same clock and offset: the text sorts as the time";
    EXPECT_EQ(rows.size(), CrLfLines(dir / "run.csv").size()) << "a row for each of the log's";
    std::set<std::string> converted_times;
    auto converted = Lines(Slurp(dir / "converted.csv"));
    for (std::size_t i = 1; i < converted.size(); ++i)
        converted_times.insert(CsvFields(converted[i])[0]);
    EXPECT_LT(converted_times.size(), converted.size() - 1) << "the log's whole seconds repeat";
    ExpectNothingLeftRunning();
}

TEST_F(KelvoE2eGraph, APlotThatCannotBeMadeSaysWhyWithItsStatus) {
    const fs::path dir = machine_.dir();
    std::ofstream(dir / "words.csv") << "just words\n";
    std::ofstream(dir / "one.csv")
        << "time,run,cpu0_mhz,cpu0_dts_c\n2027-01-04T10:00:00+01:00,1,2000,50\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"plot", (dir / "missing.csv").string(), "-o", (dir / "a.png").string()},
         1,
         "kelvo-cli: plot: " + (dir / "missing.csv").string() +
             " cannot be read: No such file or directory\n"},
        {{"plot", dir.string(), "-o", (dir / "a.png").string()},
         1,
         "kelvo-cli: plot: " + dir.string() + " is a folder, not a file\n"},
        {{"plot", (dir / "words.csv").string(), "-o", (dir / "a.png").string()},
         1,
         "kelvo-cli: plot: " + (dir / "words.csv").string() + " holds no log rows\n"},
        {{"plot", (dir / "one.csv").string(), "-o", (dir / "a.gif").string()},
         2,
         "kelvo-cli: plot: " + (dir / "a.gif").string() +
             ": the picture's name must end in .png or .svg\n"},
        {{"plot", (dir / "one.csv").string(), "-o", (dir / "no" / "a.png").string()},
         1,
         "kelvo-cli: plot: " + (dir / "no" / "a.png").string() +
             " cannot be written: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " -o " + c.args[3]);
        RunResult r = Cli(c.args);
        EXPECT_EQ(r.exit_code, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(fs::exists(dir / "a.png")) << "nothing is left where a picture failed";
    RunResult one = Cli({"plot", (dir / "one.csv").string(), "-o", (dir / "one.PNG").string()});
    EXPECT_EQ(one.exit_code, 0) << one.err;
    EXPECT_FALSE(QImage(QString::fromStdString((dir / "one.PNG").string())).isNull())
        << "a single reading is a picture too";
}

}  // namespace
