// A picture of a shown window, as large as the window.
#include <QImage>
#include <QTemporaryDir>
#include <filesystem>

#include "qt_fixture.h"

namespace kelvo_qt_test {
namespace {

TEST(QtScreenshot, WritesAPngAsLargeAsTheWindow) {
    RecordingDialog dialog(test_template(true));
    dialog.route(MessageKind::CtlColor, kReadout, [](const Message& m) {
        *m.colour = {Rgb{0, 200, 200}, false};
    });
    ShownDialog shown(dialog);
    dialog.set_text(kReadout, "45");
    dialog.set_font(kReadout, FontSpec{"Arial", 24, 0, 700});
    dialog.set_check(kLog, 1);
    dialog.set_check(kFast, 1);
    dialog.set_position(kProgress, 40);
    dialog.set_text(kValue, "250");
    for (const char* level : {"Low", "High"}) dialog.add_string(kLevel, level);
    dialog.set_selection(kLevel, 1);
    for (int i = 0; i < 20; ++i) dialog.add_string(kLines, "Result line " + std::to_string(i));
    dialog.list(kLines)->set_top_index(19);
    ASSERT_TRUE(wait_until([&] { return front_end().window_of(dialog)->isVisible(); }));
    QTest::qWait(100);

    QTemporaryDir dir;  // this test's own
    ASSERT_TRUE(dir.isValid());
    std::string path = dir.filePath("kelvo_qt_dialog.png").toStdString();
    ASSERT_TRUE(front_end().save_screenshot(dialog, path));
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), shown.window()->size() * shown.window()->devicePixelRatioF());
    // The dialog's face, in the bottom left corner of the client area.
    EXPECT_EQ(image.pixelColor(2, image.height() - 3), QColor(212, 208, 200));
}

TEST(QtScreenshot, ADialogWithoutAWindowHereHasNoPicture) {
    RecordingDialog dialog;
    QTemporaryDir dir;  // this test's own
    ASSERT_TRUE(dir.isValid());
    std::string path = dir.filePath("kelvo_qt_none.png").toStdString();
    EXPECT_FALSE(front_end().save_screenshot(dialog, path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kelvo_qt_test
