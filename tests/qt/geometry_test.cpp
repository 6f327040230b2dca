// Windows and controls are as large as their templates say, in the dialog font's units.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenuBar>

#include "qt_fixture.h"

namespace kelvo_qt_test {
namespace {

// Compares the pixel rectangles of shown windows and controls with those that dlu_to_pixels gives
// for their templates, then checks dlu_to_pixels itself against font metrics worked out here. The
// first tests therefore prove that the front end follows the conversion, and the later ones that
// the conversion is right. Layout is checked at the template size, after a resize and with a menu
// bar. Combo boxes are told apart because their template height is not the height they show.
bool is_combo(ControlKind kind) {
    return kind == ControlKind::DropDownList || kind == ControlKind::DropDownCombo;
}

TEST(QtGeometry, EveryControlSitsAtItsDialogUnitRectangle) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    int checked = 0;
    for (const ControlTemplate& c : dialog.templ().controls) {
        // Controls with a negative id are neither looked up nor counted in the total below.
        if (c.id < 0) continue;
        SCOPED_TRACE(c.id);
        auto geometry = front_end().control_geometry(dialog, c.id);
        ASSERT_TRUE(geometry);
        PixelRect expected = dlu_to_pixels(dialog.templ(), c.x, c.y, c.cx, c.cy);
        if (is_combo(c.kind)) {
            // A combo box's template height includes its dropped-down list.
            EXPECT_EQ(geometry->x, expected.x);
            EXPECT_EQ(geometry->y, expected.y);
            EXPECT_EQ(geometry->w, expected.w);
            EXPECT_GT(geometry->h, 0);
            EXPECT_LT(geometry->h, expected.h);
        } else {
            EXPECT_EQ(*geometry, expected);
        }
        ++checked;
    }
    // Keeps the loop from passing on too few controls. The number has to change when the default
    // template gains or loses a control whose id is not negative.
    EXPECT_EQ(checked, 15);
    EXPECT_FALSE(front_end().control_geometry(dialog, 4242));
}

TEST(QtGeometry, ClientAreaIsTheTemplateSize) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    PixelRect size = dlu_to_pixels(dialog.templ(), 0, 0, dialog.templ().cx, dialog.templ().cy);
    // The front end's client widget is found by its object name, so renaming it there breaks this
    // lookup.
    auto* client = shown.window()->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->pos(), QPoint(0, 0));
    EXPECT_EQ(client->size(), QSize(size.w, size.h));
    EXPECT_EQ(shown.window()->size(), QSize(size.w, size.h));
}

TEST(QtGeometry, AResizableDialogsControlsTakeTheRoomTheirStylesSay) {
    DialogTemplate t;
    t.id = 904;
    t.caption = "Resizable";
    t.cx = 200;
    t.cy = 120;
    t.style = dialog_style::kResizable;
    // Ids must run from 1 in list order, because home() finds a control's template at index id -
    // 1.
    t.controls = {
        {1, ControlKind::Static, "plot", style::kGrowX | style::kGrowY, 4, 4, 192, 90},
        {2, ControlKind::Edit, "", style::kMoveY | style::kGrowX, 4, 100, 120, 12},
        {3, ControlKind::PushButton, "Close", style::kMoveX | style::kMoveY, 150, 100, 46, 14},
        {4, ControlKind::Static, "fixed", style::kNone, 130, 100, 16, 8},
    };
    RecordingDialog dialog(t);
    ShownDialog shown(dialog);
    PixelRect size = dlu_to_pixels(t, 0, 0, t.cx, t.cy);
    EXPECT_EQ(shown.window()->size(), QSize(size.w, size.h)) << "first at the template size";
    EXPECT_EQ(shown.window()->minimumSize(), QSize(size.w, size.h)) << "and never smaller";
    auto at = [&](int id) { return *front_end().control_geometry(dialog, id); };
    auto home = [&](int id) {
        const ControlTemplate& c = t.controls[static_cast<std::size_t>(id - 1)];
        return dlu_to_pixels(t, c.x, c.y, c.cx, c.cy);
    };
    for (int id = 1; id <= 4; ++id) EXPECT_EQ(at(id), home(id)) << id;

    // The two directions grow by different amounts, so a mix-up of width and height would show.
    // Control 3 moves both ways and shifts by (100, 60) at its old size, while control 1 grows by
    // the same amounts and stays put.
    shown.window()->resize(size.w + 100, size.h + 60);
    // The first control's new width is the sign that the layout has followed the window; the other
    // rectangles are then read without waiting.
    ASSERT_TRUE(wait_until([&] { return at(1).w == home(1).w + 100; }));
    EXPECT_EQ(at(1), (PixelRect{home(1).x, home(1).y, home(1).w + 100, home(1).h + 60}));
    EXPECT_EQ(at(2), (PixelRect{home(2).x, home(2).y + 60, home(2).w + 100, home(2).h}));
    EXPECT_EQ(at(3), (PixelRect{home(3).x + 100, home(3).y + 60, home(3).w, home(3).h}));
    EXPECT_EQ(at(4), home(4));
    auto* client = shown.window()->findChild<QWidget*>(QStringLiteral("client"));
    EXPECT_EQ(client->size(), QSize(size.w + 100, size.h + 60));
}

TEST(QtGeometry, MenuBarSitsAboveTheClientArea) {
    RecordingDialog dialog(test_template(true));
    ShownDialog shown(dialog);
    PixelRect size = dlu_to_pixels(dialog.templ(), 0, 0, dialog.templ().cx, dialog.templ().cy);
    auto* client = shown.window()->findChild<QWidget*>(QStringLiteral("client"));
    auto* bar = shown.window()->findChild<QMenuBar*>();
    ASSERT_NE(client, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->height(), 0);
    // The bar's height is added to the window and not taken from the client area, so a template's
    // controls keep their room with or without a menu.
    EXPECT_EQ(client->geometry(), QRect(0, bar->height(), size.w, size.h));
    EXPECT_EQ(shown.window()->size(), QSize(size.w, size.h + bar->height()));
}

TEST(QtGeometry, DialogUnitsAreQuartersOfTheAverageWidthAndEighthsOfTheHeight) {
    // Brings up the front end before any font is asked about, since Qt's font classes need an
    // application object.
    front_end();
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "the stand-in face is not installed";
    // An 8 point face at 96 dots per inch is 11 pixels high; its average width is that of the
    // 52 letters, rounded.
    QFont font(QStringLiteral("DejaVu Sans"));
    // 8 * 96 / 72 is 10.67, hence 11. Setting pixels instead of points keeps the result
    // independent of the screen's resolution.
    font.setPixelSize(11);
    QFontMetrics metrics(font);
    double letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 0.5 before the cast rounds to nearest: a total advance of 338 would be 6.5 a letter
    // and give 7.
    int avg = static_cast<int>(letters / 52 + 0.5), height = metrics.height();
    // Position and size are rounded separately. With an average width of 6, x = 1 and cx = 1 each
    // come to 1.5 and round to 2, so the right edge is at 4, although 2 units measured at once
    // would be 3.
    auto scaled = [](int v, int unit, int div) {
        return static_cast<int>(static_cast<double>(v) * unit / div + 0.5);
    };
    struct Case {
        int x, y, cx, cy;
    };
    const DialogTemplate& templ = test_template();
    for (Case c : {Case{0, 0, 0, 0}, Case{1, 1, 1, 1}, Case{7, 3, 206, 44}, Case{3, 5, 2, 7},
                   Case{348, 343, 82, 16}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.cx << "," << c.cy);
        PixelRect r = dlu_to_pixels(templ, c.x, c.y, c.cx, c.cy);
        EXPECT_EQ(r, (PixelRect{scaled(c.x, avg, 4), scaled(c.y, height, 8), scaled(c.cx, avg, 4),
                                scaled(c.cy, height, 8)}));
    }
}

TEST(QtGeometry, LargerTemplateFontsMakeLargerDialogs) {
    front_end();
    // The two copies differ in font size alone, so any growth of the same 100 by 100 units comes
    // from the font.
    DialogTemplate small = test_template(), large = test_template();
    large.font_points = 12;
    PixelRect a = dlu_to_pixels(small, 0, 0, 100, 100), b = dlu_to_pixels(large, 0, 0, 100, 100);
    EXPECT_GT(b.w, a.w);
    EXPECT_GT(b.h, a.h);
}

}  // namespace
}  // namespace kelvo_qt_test
