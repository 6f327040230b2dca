// The tool's own windows on the Qt front-end: the main window and the About box are drawn off
// screen to PNG files (build/screens/), with their controls where the templates put them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <filesystem>

#include "app/main_dlg.h"
#include "app/part_entries.h"
#include "app/shared_state.h"
#include "platform/codepage.h"
#include "platform/ui/qt_front_end.h"
#include "platform/ui/window_registry.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "support/temp_machine.h"

namespace {

namespace ui = platform::ui;

std::filesystem::path ScreensDir() {
    auto dir = std::filesystem::path(KELVO_SCREENS_DIR);
    std::filesystem::create_directories(dir);
    return dir;
}

ui::Dialog* ShownDialog(int template_id) {
    for (const auto& w : ui::list_windows())
        if (w.template_id == template_id && w.pid == static_cast<std::uint32_t>(getpid()))
            return ui::find_local_dialog(w.serial);
    return nullptr;
}

class MainWindowScreens : public ::testing::Test {
protected:
    MainWindowScreens() {
        ResetSharedState();
        InstallResources();
        ui::set_front_end(&front_end_);
    }
    ~MainWindowScreens() override {
        ui::set_front_end(nullptr);
        ResetSharedState();
    }

    void ExpectControlsWhereTheTemplatePutsThem(ui::Dialog& dialog) {
        for (const auto& c : dialog.templ().controls) {
            if (c.id < 0 || c.kind == ui::ControlKind::DropDownList) continue;  // combos: their field only
            if (!dialog.visible(c.id)) continue;
            auto at = front_end_.control_geometry(dialog, c.id);
            ASSERT_TRUE(at) << c.id;
            EXPECT_EQ(*at, ui::dlu_to_pixels(dialog.templ(), c.x, c.y, c.cx, c.cy)) << c.id;
        }
    }

    kelvo_test::TempMachine machine_;
    int argc_ = 1;
    char arg0_[6] = "kelvo";
    char* argv_[2] = {arg0_, nullptr};
    ui::QtFrontEnd front_end_{argc_, argv_};
};

TEST_F(MainWindowScreens, TheMainWindowAndTheAboutBoxAreDrawn) {
    CMainDlg dialog;
    auto main_png = ScreensDir() / "main-window.png";
    auto about_png = ScreensDir() / "about-box.png";
    std::filesystem::remove(main_png);
    std::filesystem::remove(about_png);
    bool about_seen = false;
    front_end_.post([&] {
        EXPECT_NE(platform::cp1252_to_utf8(dialog.title()).find("Orvan\xC2\xAE Kelvo"), std::string::npos);
        EXPECT_EQ(dialog.title(), "Orvan\xAE Kelvo");
        ExpectControlsWhereTheTemplatePutsThem(dialog);
        // Let the newest pane lines and the colours settle before the picture is taken.
        QTimer::singleShot(300, [&] {
            EXPECT_TRUE(front_end_.save_screenshot(dialog, main_png.string()));
            front_end_.post([&] {
                QTimer::singleShot(200, [&] {
                    if (ui::Dialog* about = ShownDialog(IDD_ABOUTBOX)) {
                        about_seen = true;
                        EXPECT_EQ(about->text(IDC_VERSION), "2.05.2006.0420");
                        ExpectControlsWhereTheTemplatePutsThem(*about);
                        EXPECT_TRUE(front_end_.save_screenshot(*about, about_png.string()));
                        about->send({ui::MessageKind::Command, ui::kIdOk});
                    }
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
    auto client = ui::dlu_to_pixels(dialog.templ(), 0, 0, 348, 343);
    EXPECT_GE(main.width(), client.w);
    EXPECT_GE(main.height(), client.h);
    EXPECT_FALSE(QImage(QString::fromStdString(about_png.string())).isNull());
}

}  // namespace
