// The Temperature Graph: the session's recorder fed by the real monitor, and the window driven
// through its controls on the scripted front-end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/cli_json.h"
#include "app/cli_log_export.h"
#include "app/tool_entries.h"
#include "hw/processor_api.h"
#include "hw/support_driver.h"
#include "platform/sim/controls.h"
#include "platform/time.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "runs/monitor.h"
#include "runs/runs_state.h"
#include "sensing/graph_dlg.h"
#include "sensing/graph_recorder.h"
#include "support/component_fixture.h"
#include "support/host_drive.h"
#include "support/scripted_boxes.h"
#include "support/until.h"
#include "support/workload_start_up.h"

namespace {

namespace sim = platform::sim;
using platform::ui::Message;
using platform::ui::MessageKind;

class Graph : public kelvo_test::ComponentTest {
protected:
    Graph() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        platform::ui::set_front_end(&front_end_);
        g_Settings.PollPeriod = 20;
        kelvo_test::StartUpToMonitor();
        Tool().StartGraphRecording();
    }
    ~Graph() override {
        if (g_Running) StartStopMonitor();
        CloseGraphDlg();
        ReleaseProcessorApi();
        ReleaseSupportDriver();
        ResetSharedState();
        platform::ui::set_front_end(nullptr);
        unsetenv("KELVO_MACHINE");
    }
    template <class F>
    bool WaitForData(F done) {
        return kelvo_test::Until([&] { return SessionGraph()->Read(done); });
    }
    CGraphDlg& Open() {
        dialog_.send({MessageKind::Command, ID_TEMPERATURE_GRAPH});
        EXPECT_NE(GraphDlg(), nullptr);
        return *GraphDlg();
    }
    void Click(platform::ui::Dialog& d, int id) { d.send({MessageKind::Command, id}); }
    void Tick(platform::ui::Dialog& d) { d.send({MessageKind::Timer, IDT_GRAPH_REDRAW}); }
    // A log is read off the GUI thread and taken at a timer tick.
    bool ReadingEnds(CGraphDlg& graph) {
        return kelvo_test::Until([&] {
            Tick(graph);
            return !graph.reading_log();
        });
    }
    std::filesystem::path WriteLog(const std::string& text, const char* name = "graph.csv") {
        auto path = machine_.dir() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    platform::ui::HeadlessFrontEnd front_end_;
    kelvo_test::ScriptedBoxes boxes_;
};

TEST_F(Graph, TheMonitorsPollsAreRecordedFromStartUpAndEachRunIsAPiece) {
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Dts, 47));  // the readout: 47 below TjMax
    ASSERT_TRUE(sim::force_reading(1, sim::Reading::ThermalMonitor, 1));
    StartStopMonitor();
    ASSERT_TRUE(WaitForData([](const GraphData& d) { return d.samples >= 3; }));
    StartStopMonitor();
    StartStopMonitor();
    std::size_t before = SessionGraph()->Read([](const GraphData& d) { return d.samples; });
    ASSERT_TRUE(WaitForData([&](const GraphData& d) { return d.samples >= before + 2; }));
    StartStopMonitor();
    GraphData d = SessionGraph()->Read([](const GraphData& data) { return data; });
    ASSERT_EQ(d.dts.size(), 2u);
    EXPECT_EQ(d.dts[0].y.front(), 53);
    EXPECT_EQ(d.dts[0].starts.size(), 2u) << "two monitor runs";
    EXPECT_EQ(d.mhz[1].y.front(), 1000);
    EXPECT_EQ(d.tjmax_c, 100);
    ASSERT_FALSE(d.spans.empty());
    EXPECT_EQ(d.spans[0].kind, SpanKind::ThermalMonitor);
    EXPECT_EQ(d.spans[0].processor, 1);
    EXPECT_FALSE(d.spans.back().open) << "the monitor stopped";
}

// Events played on the machine during a monitor: each marked once, in the order they applied,
// between the polls before and after (the model runs at wall-clock speed here).
TEST_F(Graph, ScenarioEventsPlayedDuringTheMonitorAreMarkedWhereTheyApplied) {
    auto scenario = [](const GraphData& d) {
        std::vector<GraphMarker> found;
        for (const GraphMarker& m : d.markers)
            if (m.kind == MarkKind::Scenario) found.push_back(m);
        return found;
    };
    StartStopMonitor();
    ASSERT_TRUE(WaitForData([](const GraphData& d) { return d.samples >= 2; }));
    double before = SessionGraph()->Read([](const GraphData& d) { return d.last_x; });
    using Kind = sim::EventProfile::Kind;
    ASSERT_TRUE(sim::play_events({{0, Kind::Fan, 0},
                                  {0, Kind::Ambient, 45},
                                  {0, Kind::Vents, 1.5},
                                  {0, Kind::Power, 0},
                                  {0, Kind::Power, 1},
                                  {0, Kind::Fan, 1}}));
    ASSERT_TRUE(WaitForData([&](const GraphData& d) { return scenario(d).size() >= 6; }));
    std::size_t samples = SessionGraph()->Read([](const GraphData& d) { return d.samples; });
    ASSERT_TRUE(WaitForData([&](const GraphData& d) { return d.samples >= samples + 2; }));
    StartStopMonitor();
    GraphData d = SessionGraph()->Read([](const GraphData& data) { return data; });
    std::vector<std::string> labels;
    for (const GraphMarker& m : scenario(d)) {
        labels.push_back(m.label);
        EXPECT_GE(m.x, before) << m.label << ": not before the poll it followed";
        EXPECT_LE(m.x, d.last_x) << m.label;
    }
    EXPECT_THAT(labels, ::testing::ElementsAre("fan failed",
                                               "ambient 45 \xB0"
                                               "C",
                                               "vent factor 1.5", "on battery", "on AC power",
                                               "fan running"))
        << "each once, in the order played";
    auto cooling = sim::cooling_readings();
    ASSERT_TRUE(cooling);
    EXPECT_FALSE(cooling->fan_failed) << "the events applied to the machine";
    EXPECT_EQ(cooling->ambient_c, 45);
}

TEST_F(Graph, TheMenuCommandOpensOneWindowAndBringsItBack) {
    CGraphDlg& graph = Open();
    EXPECT_EQ(graph.title(), "KELVO - Temperature Graph");
    EXPECT_TRUE(graph.shown());
    EXPECT_EQ(graph.text(IDC_GRAPH_STATUS), "Live: 0 readings");
    EXPECT_EQ(graph.count(IDC_GRAPH_WINDOW), 4);
    EXPECT_EQ(graph.item_text(IDC_GRAPH_WINDOW, graph.selection(IDC_GRAPH_WINDOW)), "5 minutes");
    graph.show_window(platform::ui::ShowCommand::Minimize);
    auto raised = graph.foreground_requests();
    dialog_.send({MessageKind::Command, ID_TEMPERATURE_GRAPH});
    EXPECT_EQ(GraphDlg(), &graph) << "the same window";
    EXPECT_FALSE(graph.minimized());
    EXPECT_GT(graph.foreground_requests(), raised);
    Click(graph, platform::ui::kIdCancel);
    EXPECT_FALSE(graph.shown());
    EXPECT_TRUE(graph.timers().empty());
}

TEST_F(Graph, TheWindowPausesScrollsBackAndFollowsAgain) {
    CGraphDlg& graph = Open();
    StartStopMonitor();
    ASSERT_TRUE(WaitForData([](const GraphData& d) { return d.samples >= 5; }));
    graph.set_selection(IDC_GRAPH_WINDOW, 0);
    Tick(graph);
    EXPECT_EQ(graph.view().window_ms, 60000.0);
    EXPECT_FALSE(graph.view().end_x) << "following the readings";
    std::uint64_t drawn = graph.chart(IDC_GRAPH_CHART)->revision();
    // New readings are drawn once the minute's view has moved by a few pixels (half a second).
    double drawn_x = SessionGraph()->Read([](const GraphData& d) { return d.last_x; });
    ASSERT_TRUE(WaitForData([&](const GraphData& d) { return d.last_x > drawn_x + 1000; }));
    Tick(graph);
    EXPECT_GT(graph.chart(IDC_GRAPH_CHART)->revision(), drawn) << "new readings are drawn";

    graph.set_check(IDC_GRAPH_PAUSE, 1);
    Click(graph, IDC_GRAPH_PAUSE);
    ASSERT_TRUE(graph.view().end_x);
    double paused_last = SessionGraph()->Read([](const GraphData& d) { return d.last_x; });
    drawn = graph.chart(IDC_GRAPH_CHART)->revision();
    ASSERT_TRUE(WaitForData([&](const GraphData& d) { return d.last_x > paused_last + 100; }));
    Tick(graph);
    EXPECT_EQ(graph.chart(IDC_GRAPH_CHART)->revision(), drawn) << "a paused view stays";
    EXPECT_THAT(graph.text(IDC_GRAPH_STATUS), ::testing::EndsWith("(paused)"));

    // Back by half a window goes no further than the first reading's window allows: with less
    // than a minute of readings, not back at all (the newest stays at the right edge).
    double paused_end = *graph.view().end_x;
    Click(graph, IDC_GRAPH_BACK);
    double first = SessionGraph()->Read([](const GraphData& d) { return d.first_x; });
    EXPECT_LT(paused_end, first + 60000.0) << "less than a minute of readings";
    EXPECT_GE(*graph.view().end_x, paused_end);
    Click(graph, IDC_GRAPH_FORWARD);
    double newest = SessionGraph()->Read([&](const GraphData& d) {
        return ViewEnd(d, {60000.0, std::nullopt});
    });
    EXPECT_LE(*graph.view().end_x, newest);
    Click(graph, IDC_GRAPH_LIVE);
    EXPECT_FALSE(graph.view().end_x);
    EXPECT_EQ(graph.checked(IDC_GRAPH_PAUSE), 0);
    auto frame = graph.Frame(400);
    EXPECT_FALSE(frame.curves.empty());
}

TEST_F(Graph, ALogIsOpenedFromItsFieldOrTheChooserAndTheLiveButtonReturns) {
    CGraphDlg& graph = Open();
    EXPECT_EQ(graph.text(IDC_GRAPH_FILE), std::string(g_Settings.LogFile))
        << "the log the tool writes";
    auto path = WriteLog(
        "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),\r\n"
        "9:00:00, 2000, 2000, 50, 51,\r\n9:00:01, 2000, 2000, 52, 53,\r\nnot a row\r\n");
    graph.set_text(IDC_GRAPH_FILE, path.string());
    Click(graph, IDC_GRAPH_OPEN);
    ASSERT_TRUE(ReadingEnds(graph));
    ASSERT_TRUE(graph.showing_log());
    EXPECT_EQ(graph.text(IDC_GRAPH_STATUS), "graph.csv: 1 run(s), 2 rows, 1 lines skipped");
    auto frame = graph.Frame(300);
    ASSERT_FALSE(frame.curves.empty());
    EXPECT_EQ(frame.curves[0].pieces.at(0).back().y, 52);
    EXPECT_TRUE(frame.levels.empty()) << "a log gives no TjMax";
    Click(graph, IDC_GRAPH_LIVE);
    EXPECT_FALSE(graph.showing_log());

    // Browse: the chooser's file is put in the field and opened; a cancelled chooser does nothing.
    front_end_.expect_file(std::nullopt);
    Click(graph, IDC_GRAPH_BROWSE);
    ASSERT_TRUE(ReadingEnds(graph));
    EXPECT_FALSE(graph.showing_log());
    front_end_.expect_file(path.string());
    Click(graph, IDC_GRAPH_BROWSE);
    ASSERT_TRUE(ReadingEnds(graph));
    EXPECT_TRUE(graph.showing_log());
    ASSERT_EQ(front_end_.file_requests().size(), 2u);
    EXPECT_FALSE(front_end_.file_requests()[0].save);
    EXPECT_EQ(front_end_.file_requests()[0].filter, "Logs (*.csv *.jsonl *.json);;All files (*)");
}

// The tool's log converted (to CSV and to JSON lines, by the converter itself), and the JSON
// lines of a run: each opens in the window, over its whole span, with a title saying what it is.
TEST_F(Graph, ConvertedLogsAndJsonLinesOpenOverTheirWholeSpan) {
    CGraphDlg& graph = Open();
    const std::string tool_log =
        "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),\r\n"
        "9:00:00, 2000, 2000, 50, 51,\r\n9:00:01, 2000, 1000, 52, 53,\r\n"
        "9:29:59, 1000, 1000, 90, 91,\r\n";
    platform::time::LocalTime written{2026, 12, 18, 5, 10, 0, 0, 0, 60};
    platform::time::LocalTime at{2026, 12, 18, 5, 9, 0, 0, 250, 60};
    Readings sample;
    sample.tjmax_c = 100;
    sample.processors = {{2000, 60, false, 0}, {1000, 97, true, 0}};
    sample.zones = {{"\\_TZ.THRM", 45.5, 90, 100}};
    sample.selected_zone = 0;
    const MachineNames names{"lab-7", "failed-fan"};
    std::string jsonl = LineJson("Processor: Savrin\xAE M Processor (6EXh)") + "\n";
    jsonl += EventJson({FeedEventKind::TestStarted, 0, "", -1, {}, {}}, at, names) + "\n";
    jsonl += EventJson({FeedEventKind::LevelStarted, 0, "TDP%", -1, {}, {}}, at, names) + "\n";
    jsonl += SampleJson(sample, at) + "\n";
    at.second = 10;
    jsonl += ScenarioJson({1, 80.5, platform::sim::EventProfile::Kind::Fan, 0, "fan = \"failed\""},
                          0, at) +
             "\n";
    at.second = 20;
    jsonl += SampleJson(sample, at) + "\n";
    jsonl += EventJson({FeedEventKind::ThrottleFound, 0, "TDP%", -1, {}, {}}, at, names) + "\n";
    struct Case {
        const char* name;
        std::string text;
        double first, last;  // ms since midnight
        std::size_t rows;
        const char* title;
    } cases[] = {
        {"graph.csv", ExportLog(tool_log, written, LogExportFormat::Csv).text, 9 * 3600e3,
         (9 * 3600 + 29 * 60 + 59) * 1e3, 3, "graph.csv: 2026-12-18"},
        {"graph.jsonl", ExportLog(tool_log, written, LogExportFormat::JsonLines).text, 9 * 3600e3,
         (9 * 3600 + 29 * 60 + 59) * 1e3, 3, "graph.jsonl: 2026-12-18"},
        {"run.jsonl", jsonl, 9 * 3600e3 + 250, 9 * 3600e3 + 20250, 2,
         "run.jsonl: Savrin\xAE M Processor (6EXh), machine lab-7, profile failed-fan, "
         "2026-12-18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph.set_text(IDC_GRAPH_FILE, WriteLog(c.text, c.name).string());
        Click(graph, IDC_GRAPH_OPEN);
        ASSERT_TRUE(ReadingEnds(graph));
        ASSERT_TRUE(graph.showing_log());
        EXPECT_EQ(graph.text(IDC_GRAPH_STATUS),
                  std::string(c.name) + ": 1 run(s), " + std::to_string(c.rows) + " rows");
        auto frame = graph.Frame(400);
        EXPECT_EQ(frame.x_min, c.first) << "the log's first reading at the left edge";
        EXPECT_EQ(frame.x_max, c.last) << "and its last at the right";
        EXPECT_EQ(graph.selection(IDC_GRAPH_WINDOW), -1) << "none of the list's stretches";
        EXPECT_EQ(frame.title, c.title);
        ASSERT_FALSE(frame.curves.empty());
        EXPECT_EQ(frame.curves[0].name, "DTS 0");
    }
    // The run's lines give TjMax, the trip points, the Thermal Monitor's lane, the levels and
    // the machine's scripted change where the poll saw it.
    auto frame = graph.Frame(400);
    EXPECT_EQ(frame.levels.size(), 2u) << "TjMax with the critical trip point, and passive";
    EXPECT_EQ(frame.lanes, 1);
    ASSERT_EQ(frame.markers.size(), 3u);
    EXPECT_EQ(frame.markers[1].label, "fan failed");
    EXPECT_EQ(frame.markers[2].label, "Throttled at TDP%");
    // Back to the live readings: the list's stretch again.
    Click(graph, IDC_GRAPH_LIVE);
    EXPECT_EQ(graph.selection(IDC_GRAPH_WINDOW), 1);
    EXPECT_EQ(graph.view().window_ms, 5 * 60000.0);
    EXPECT_EQ(graph.Frame(400).title.rfind("Live readings, ", 0), 0u);
    // A choice in the list while a log is shown shows that stretch of it.
    Click(graph, IDC_GRAPH_OPEN);
    ASSERT_TRUE(ReadingEnds(graph));
    graph.set_selection(IDC_GRAPH_WINDOW, 0);
    Tick(graph);
    EXPECT_EQ(graph.view().window_ms, 60000.0);
}

TEST_F(Graph, AnUnreadableOrEmptyLogAndAPictureThatCannotBeWrittenSaySo) {
    CGraphDlg& graph = Open();
    auto missing = (machine_.dir() / "missing.csv").string();
    boxes_.expect("Unable to read the log file.\r\n" + kelvo_test::OnHostDrive(missing),
                  platform::ui::Answer::Ok);
    graph.set_text(IDC_GRAPH_FILE, missing);
    Click(graph, IDC_GRAPH_OPEN);
    ASSERT_TRUE(ReadingEnds(graph));
    EXPECT_FALSE(graph.showing_log());
    auto empty = WriteLog("just words\r\n").string();
    boxes_.expect("The file holds no log rows.\r\n" + kelvo_test::OnHostDrive(empty),
                  platform::ui::Answer::Ok);
    graph.set_text(IDC_GRAPH_FILE, empty);
    Click(graph, IDC_GRAPH_OPEN);
    ASSERT_TRUE(ReadingEnds(graph));
    EXPECT_FALSE(graph.showing_log());
    EXPECT_EQ(graph.text(IDC_GRAPH_FILE), kelvo_test::OnHostDrive(empty)) << "a typed host path";
    // This front-end draws nothing, so the export fails, with the name made a PNG's.
    auto picture = (machine_.dir() / "graph-export").string();
    front_end_.expect_file(picture);
    boxes_.expect("Unable to write the picture.\r\n" + picture + ".png", platform::ui::Answer::Ok);
    Click(graph, IDC_GRAPH_EXPORT);
    ASSERT_EQ(front_end_.file_requests().size(), 1u);
    EXPECT_TRUE(front_end_.file_requests()[0].save);
    for (const auto& box : boxes_.shown()) EXPECT_EQ(box.caption, "KELVO - Temperature Graph");
}

}  // namespace
