// The Temperature Graph window of the real kelvo: a workload test heating the processors until
// they protect themselves, drawn live, and a CSV log of two runs read back into the same view.
// The pictures go to build/screens/ with the others.
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "screens.h"

namespace {

using namespace kelvo_e2e;

// The graph's colours: the temperature curves, the TjMax line, the strip of a Thermal Monitor
// span (in its lane above the plot), the throttle marker and the marker of a log's next run.
const QRgb kDts0 = qRgb(0, 114, 178), kDts1 = qRgb(213, 94, 0), kZone = qRgb(204, 121, 167);
const QRgb kTjMax = qRgb(70, 70, 70), kThrottled = qRgb(204, 51, 17), kLogRun = qRgb(51, 34, 136);
const QRgb kThermalMonitorStrip = qRgb(170, 51, 119);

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
    void OpenGraph() {
        ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_TEMPERATURE_GRAPH)}).exit_code, 0);
        ASSERT_TRUE(WaitForWindow(IDD_GRAPH));
    }
};

TEST_F(KelvoE2eGraph, AWorkloadTestIsDrawnLiveUpToWhereItThrottled) {
    // The shipped notebook whose fan has failed, its model ten times faster than the clock: a
    // dual-core TDP% load reaches TjMax after about three model minutes, some eighteen seconds.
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

}  // namespace
