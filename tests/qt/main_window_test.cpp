// The tool's own windows on the Qt front-end: the main window and the About box are drawn off
// screen to PNG files (build/screens/), with their controls where the templates put them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/help_file.h"
#include "app/main_dlg.h"
#include "app/shared_state.h"
#include "app/tool_entries.h"
#include "platform/codepage.h"
#include "platform/time.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_front_end.h"
#include "platform/ui/window_registry.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/graph_dlg.h"
#include "sensing/graph_recorder.h"
#include "support/run_program.h"
#include "support/temp_machine.h"

namespace {

namespace ui = platform::ui;

// The directory is created on first use, and create_directories accepts one that already exists,
// so each test can call this without any order between them.
std::filesystem::path ScreensDir() {
    auto dir = std::filesystem::path(KELVO_SCREENS_DIR);
    std::filesystem::create_directories(dir);
    return dir;
}

// Finds an open window by its template in the window registry. The process id is compared as well,
// so that an entry of another process with the same template is passed over before its serial is
// looked up locally. Null means that no such window is open.
ui::Dialog* ShownDialog(int template_id) {
    for (const auto& w : ui::list_windows())
        if (w.template_id == template_id && w.pid == static_cast<std::uint32_t>(getpid()))
            return ui::find_local_dialog(w.serial);
    return nullptr;
}

class MainWindowScreens : public ::testing::Test {
protected:
    // The members are built before this body runs, so front_end_ already exists when its address
    // is handed over.
    MainWindowScreens() {
        ResetSharedState();
        InstallResources();
        ui::set_front_end(&front_end_);
    }
    // The body runs before the members are destroyed: the global pointer is cleared while
    // front_end_ still lives, and nothing can reach it afterwards.
    ~MainWindowScreens() override {
        ui::set_front_end(nullptr);
        ResetSharedState();
    }

    void ExpectControlsWhereTheTemplatePutsThem(ui::Dialog& dialog) {
        for (const auto& c : dialog.templ().controls) {
            // A negative id is shared by controls that nobody addresses, so it cannot pick out one
            // of them for the lookup below.
            if (c.id < 0 || c.kind == ui::ControlKind::DropDownList)
                continue;  // combos: their field only
            if (!dialog.visible(c.id)) continue;
            auto at = front_end_.control_geometry(dialog, c.id);
            // A failed ASSERT leaves only this helper. The calling test goes on, which lets the
            // posted tasks still reach their exit command.
            ASSERT_TRUE(at) << c.id;
            EXPECT_EQ(*at, ui::dlu_to_pixels(dialog.templ(), c.x, c.y, c.cx, c.cy)) << c.id;
        }
    }

    kelvo_test::TempMachine machine_;
    // Qt's application object needs argc and argv for as long as it lives. They are declared
    // before front_end_, so they are built before it and destroyed after it.
    int argc_ = 1;
    char arg0_[6] = "kelvo";
    char* argv_[2] = {arg0_, nullptr};
    ui::QtFrontEnd front_end_{argc_, argv_};
};

TEST_F(MainWindowScreens, TheMainWindowAndTheAboutBoxAreDrawn) {
    CMainDlg dialog;
    auto main_png = ScreensDir() / "main-window.png";
    auto about_png = ScreensDir() / "about-box.png";
    // Pictures left by an earlier run would satisfy the checks at the end, so they go first.
    std::filesystem::remove(main_png);
    std::filesystem::remove(about_png);
    bool about_seen = false;
    // Queued now, run once run_modal below has its loop turning. The nested tasks capture this
    // function's locals by reference, which holds because run_modal does not return before the
    // exit command they send.
    front_end_.post([&] {
        // The title is held in code page 1252, where the registered sign is the single byte AE; in
        // UTF-8 it becomes the two bytes C2 AE.
        EXPECT_NE(platform::cp1252_to_utf8(dialog.title()).find("Orvan\xC2\xAE Kelvo"),
                  std::string::npos);
        EXPECT_EQ(dialog.title(), "Orvan\xAE Kelvo");
        ExpectControlsWhereTheTemplatePutsThem(dialog);
        // Let the newest pane lines and the colours settle before the picture is taken.
        QTimer::singleShot(300, [&] {
            EXPECT_TRUE(front_end_.save_screenshot(dialog, main_png.string()));
            // This has to be queued before the About command is sent: the send may not return
            // until the box closes, and only this task closes it.
            front_end_.post([&] {
                QTimer::singleShot(200, [&] {
                    if (ui::Dialog* about = ShownDialog(IDD_ABOUTBOX)) {
                        about_seen = true;
                        EXPECT_EQ(about->text(IDC_VERSION), "2.05.2006.0420");
                        ExpectControlsWhereTheTemplatePutsThem(*about);
                        EXPECT_TRUE(front_end_.save_screenshot(*about, about_png.string()));
                        about->send({ui::MessageKind::Command, ui::kIdOk});
                    }
                    // Sent whether or not the About box was found, so that a missing box fails
                    // about_seen instead of leaving run_modal waiting.
                    dialog.send({ui::MessageKind::Command, ID_FILE_EXIT});
                });
            });
            dialog.send({ui::MessageKind::Command, ID_HELP_ABOUT});
        });
    });
    front_end_.run_modal(dialog);
    EXPECT_TRUE(about_seen);
    QImage main(QString::fromStdString(main_png.string()));
    ASSERT_FALSE(main.isNull());
    // The template's size is in dialog units and is converted to pixels before comparing. The
    // picture may be larger than that area, but not smaller.
    auto client = ui::dlu_to_pixels(dialog.templ(), 0, 0, 348, 343);
    EXPECT_GE(main.width(), client.w);
    EXPECT_GE(main.height(), client.h);
    EXPECT_FALSE(QImage(QString::fromStdString(about_png.string())).isNull());
}

// Help > Contents on a host without a viewer (no xdg-open): the help file in the front-end's
// own window, no box; pictured in build/screens/help-window.png.
TEST_F(MainWindowScreens, HelpWithoutAViewerOpensTheHelpInAWindowOfItsOwn) {
    auto help = machine_.dir() / "kelvo.HLP";
    std::filesystem::copy_file(KELVO_HELP_SOURCE, help);
    SetHelpFilePath(help);
    setenv("KELVO_HELP_VIEWER", (machine_.dir() / "no-viewer").c_str(), 1);
    std::vector<std::string> boxes;
    auto previous = ui::set_message_box_handler([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return ui::Answer::Ok;
    });
    CMainDlg dialog;
    auto png = ScreensDir() / "help-window.png";
    std::filesystem::remove(png);
    std::string shown;
    front_end_.post([&] {
        dialog.send({ui::MessageKind::Command, ID_HELP_CONTENTS});
        QTimer::singleShot(300, [&] {
            if (auto* window = qobject_cast<QPlainTextEdit*>(front_end_.text_window())) {
                shown = window->toPlainText().toStdString();
                EXPECT_TRUE(window->isVisible());
                EXPECT_TRUE(window->grab().save(QString::fromStdString(png.string())));
            }
            dialog.send({ui::MessageKind::Command, ID_FILE_EXIT});
        });
    });
    front_end_.run_modal(dialog);
    ui::set_message_box_handler(previous);
    unsetenv("KELVO_HELP_VIEWER");
    ResetHelpFilePath();
    EXPECT_EQ(boxes, std::vector<std::string>()) << "the help was launched";
    EXPECT_EQ(shown, kelvo_test::slurp(help));
    EXPECT_FALSE(QImage(QString::fromStdString(png.string())).isNull());
}

// The front-end whose file chooser picks what the test says.
class ChoosingFrontEnd : public ui::QtFrontEnd {
public:
    using QtFrontEnd::QtFrontEnd;
    // Answers at once without opening a chooser. Each request is kept for the test to inspect, and
    // while chosen is unset the caller gets an empty optional.
    std::optional<std::string> choose_file(const ui::FileRequest& request) override {
        requests.push_back(request);
        return chosen;
    }
    std::optional<std::string> chosen;
    std::vector<ui::FileRequest> requests;
};

// Gives up after ten seconds. The condition is asked once more at the end, so one that came true
// during the last round of events still counts.
bool ProcessEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(GraphWindowScreens, TheGraphIsExportedAsThePictureOfItsChart) {
    kelvo_test::TempMachine machine;
    ResetSharedState();
    InstallResources();
    int argc = 1;
    char arg0[6] = "kelvo";
    char* argv[2] = {arg0, nullptr};
    ChoosingFrontEnd front_end(argc, argv);
    ui::set_front_end(&front_end);
    StartSessionGraph();
    // Two minutes of a processor heating to TjMax, its Thermal Monitor acting at the end.
    const std::uint64_t start = platform::time::tick_count_ms();
    for (int i = 0; i < 1200; ++i) {
        Readings r;
        r.tick_ms = start + static_cast<std::uint64_t>(i) * 100;
        r.tjmax_c = 100;
        int t = std::min(100, 45 + i / 20);
        r.processors = {{2000, t, t >= 100, 0}, {2000, t - 2, false, 0}};
        SessionGraph()->OnReadings(r);
    }
    OpenGraphDlg(nullptr);
    CGraphDlg* graph = GraphDlg();
    ASSERT_NE(graph, nullptr);
    QWidget* chart = front_end.control_widget(*graph, IDC_GRAPH_CHART);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return chart->isVisible(); }));
    auto png = ScreensDir() / "temperature-graph-export.png";
    std::filesystem::remove(png);
    front_end.chosen = (ScreensDir() / "temperature-graph-export").string();  // made a .png
    graph->send({ui::MessageKind::Command, IDC_GRAPH_EXPORT});
    ASSERT_EQ(front_end.requests.size(), 1u);
    EXPECT_TRUE(front_end.requests[0].save);
    QImage picture(QString::fromStdString(png.string()));
    ASSERT_FALSE(picture.isNull()) << png;
    EXPECT_EQ(picture.size(), chart->size() * chart->devicePixelRatioF()) << "the chart alone";
    int tjmax = 0, dts = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            QRgb p = picture.pixel(x, y) | 0xFF000000u;
            tjmax += p == qRgb(70, 70, 70);
            dts += p == qRgb(0, 114, 178);
        }
    EXPECT_GT(tjmax, 100) << "the TjMax line";
    EXPECT_GT(dts, 100) << "processor 0's curve";

    // Made larger, the plot takes the room and the buttons keep to the window's corner.
    QWidget* window = front_end.window_of(*graph);
    QWidget* close = front_end.control_widget(*graph, 2);
    const QSize chart_before = chart->size();
    const QPoint close_before = close->pos();
    window->resize(window->size() + QSize(300, 200));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return chart->size() == chart_before + QSize(300, 200); }));
    EXPECT_EQ(close->pos(), close_before + QPoint(300, 200));
    EXPECT_TRUE(
        front_end.save_screenshot(*graph, (ScreensDir() / "temperature-graph-large.png").string()));
    CloseGraphDlg();
    ui::set_front_end(nullptr);
    ResetSharedState();
}

}  // namespace
