// The help without a viewer of the host's: platform::help::show_contents falls back to the Qt
// front-end's read-only text window; a help file that cannot be read is shown by nothing.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/help.h"
#include "platform/ui/message_box.h"
#include "qt_fixture.h"
#include "support/temp_machine.h"
#include "support/until.h"

namespace {

using namespace kelvo_qt_test;
namespace fs = std::filesystem;

class HelpWithoutViewer : public testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::ui::front_end();
        platform::ui::set_front_end(&kelvo_qt_test::front_end());
        // No viewer anywhere: neither the one named nor xdg-open on an empty PATH.
        setenv("KELVO_HELP_VIEWER", (dir_ / "no-such-viewer").c_str(), 1);
        const char* path = std::getenv("PATH");
        path_ = path ? path : "";
        setenv("PATH", (dir_ / "empty").c_str(), 1);
    }
    void TearDown() override {
        if (QWidget* w = kelvo_qt_test::front_end().text_window()) w->close();
        wait_until([] { return kelvo_qt_test::front_end().text_window() == nullptr; });
        setenv("PATH", path_.c_str(), 1);
        unsetenv("KELVO_HELP_VIEWER");
        platform::ui::set_front_end(previous_);
        fs::remove_all(dir_);
    }
    fs::path Help(const std::string& text) {
        auto file = dir_ / "kelvo.HLP";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    QPlainTextEdit* Window() {
        return qobject_cast<QPlainTextEdit*>(kelvo_qt_test::front_end().text_window());
    }

    fs::path dir_ = kelvo_test::make_temp_dir("kelvo-help");
    std::string path_;
    FrontEnd* previous_ = nullptr;
};

TEST_F(HelpWithoutViewer, TheHelpOpensInAReadOnlyWindowOfItsOwn) {
    const std::string text =
        "Kelvo - Help Contents\n\n1. The main window\n  TjMax 100 \xC2\xB0"
        "C\n";
    ASSERT_TRUE(platform::help::show_contents(Help(text)));
    QPlainTextEdit* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(wait_until([&] { return window->isVisible(); }));
    EXPECT_TRUE(window->isWindow()) << "a window beside the dialogs";
    EXPECT_TRUE(window->isReadOnly());
    EXPECT_EQ(window->toPlainText().toStdString(), text) << "the file as UTF-8";
    EXPECT_EQ(window->windowTitle().toStdString(), "kelvo Help - kelvo.HLP");
    EXPECT_EQ(window->lineWrapMode(), QPlainTextEdit::NoWrap) << "tables keep their columns";

    // Asked again, the same window shows the file read anew.
    ASSERT_TRUE(platform::help::show_contents(Help("changed\n")));
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(window->toPlainText().toStdString(), "changed\n");

    // Closed, it goes; the next Help > Contents opens a new one.
    window->close();
    ASSERT_TRUE(wait_until([] { return kelvo_qt_test::front_end().text_window() == nullptr; }));
    ASSERT_TRUE(platform::help::show_contents(Help("again\n")));
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->toPlainText().toStdString(), "again\n");
}

TEST_F(HelpWithoutViewer, AHelpFileThatCannotBeReadIsShownByNothing) {
    EXPECT_FALSE(platform::help::show_contents(dir_ / "missing.HLP"));
    fs::create_directory(dir_ / "folder.HLP");
    EXPECT_FALSE(platform::help::show_contents(dir_ / "folder.HLP"));
    EXPECT_EQ(kelvo_qt_test::front_end().text_window(), nullptr);
    // Nor does the window itself take what is no file.
    EXPECT_FALSE(kelvo_qt_test::front_end().show_text_file("t", dir_ / "missing.HLP"));
    EXPECT_EQ(kelvo_qt_test::front_end().text_window(), nullptr);
}

// A viewer the host has is still the one started: the window is the fallback only.
TEST_F(HelpWithoutViewer, AViewerOfTheHostsIsPreferred) {
    auto marker = dir_ / "viewed";
    auto viewer = dir_ / "viewer.sh";
    std::ofstream(viewer) << "#!/bin/sh\necho \"$1\" > '" << marker.string() << "'\n";
    fs::permissions(viewer, fs::perms::owner_all);
    setenv("KELVO_HELP_VIEWER", viewer.c_str(), 1);
    setenv("PATH", path_.c_str(), 1);
    auto help = Help("help\n");
    ASSERT_TRUE(platform::help::show_contents(help));
    EXPECT_EQ(kelvo_qt_test::front_end().text_window(), nullptr);
    ASSERT_TRUE(kelvo_test::Until([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }));
}

}  // namespace
