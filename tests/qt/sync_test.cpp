// Changes to the model, from any thread, show in the widgets once the GUI thread gets to them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "qt_fixture.h"

namespace kelvo_qt_test {
namespace {

// Changes a dialog's model and checks that the Qt widgets come to show it. A ShownDialog gives the
// dialog its window, the test calls the model, and wait_until polls the widgets, because a change
// needn't be visible when the call returns. Checks without a wait rely on an earlier wait or on
// what the window showed from the start. Colours are read by grabbing a widget and sampling its
// middle column, two rows above the last (row 17 of 20), which keeps clear of top-aligned text.
QColor background_pixel(QWidget* widget) {
    QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() - 3);
}

TEST(QtSync, WorkerThreadChangesReachTheWidgets) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    std::thread worker([&] {
        dialog.set_text(kReadout, "45");
        dialog.enable(kGo, false);
        dialog.set_check(kLog, 1);
        // QProgressBar ignores a value outside its range, so the 150 set next shows only if the
        // widget gets the range 0 to 200 first.
        dialog.set_range(kProgress, 0, 200);
        dialog.set_position(kProgress, 150);
        dialog.show(kNote, false);
        dialog.add_string(kLevel, "Low");
        dialog.add_string(kLevel, "High");
        dialog.set_selection(kLevel, 1);
        dialog.set_text(kValue, "12");
        // The title is one byte per character here, while the check below compares it with the
        // Unicode character.
        dialog.set_title("Busy \xAE");
    });
    // The join blocks the thread that runs Qt's events, so the worker's calls must return without
    // waiting for the widgets to be updated.
    worker.join();
    auto* readout = shown.control<QLabel>(kReadout);
    auto* go = shown.control<QPushButton>(kGo);
    auto* log = shown.control<QCheckBox>(kLog);
    auto* progress = shown.control<QProgressBar>(kProgress);
    auto* note = shown.control<QLabel>(kNote);
    auto* level = shown.control<QComboBox>(kLevel);
    auto* value = shown.control<QLineEdit>(kValue);
    ASSERT_TRUE(readout && go && log && progress && note && level && value);
    // The title is the worker's last change and the only one waited for. The checks after it hold
    // only if the earlier changes are in the widgets by the time the title is.
    EXPECT_TRUE(wait_until([&] { return shown.window()->windowTitle() == "Busy \u00AE"; }));
    EXPECT_EQ(readout->text(), "45");
    EXPECT_FALSE(go->isEnabled());
    EXPECT_TRUE(log->isChecked());
    EXPECT_EQ(progress->maximum(), 200);
    EXPECT_EQ(progress->value(), 150);
    // isHidden() is about the label's own state, so unlike !isVisible() it wouldn't be true merely
    // because the window isn't shown.
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(level->count(), 2);
    EXPECT_EQ(level->currentText(), "High");
    EXPECT_EQ(value->text(), "12");
}

TEST(QtSync, ManyChangesFromManyThreadsEndInTheLastState) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&dialog, t] {
            for (int i = 0; i < 2000; ++i) dialog.set_position(kProgress, (i + t) % 100);
        });
    // The threads finish on 99, 0, 1 and 2 (1999 + t, modulo 100), and which of them writes last
    // is open. Setting 77 after all the joins makes the final state certain.
    for (auto& w : workers) w.join();
    dialog.set_position(kProgress, 77);
    auto* progress = shown.control<QProgressBar>(kProgress);
    EXPECT_TRUE(wait_until([&] { return progress->value() == 77; }));
}

TEST(QtSync, SystemTextShowsAsUnicode) {
    struct Case {
        int id;
        // One byte per character, read as in Windows-1252: \x80 is the euro sign, not a control
        // character as in Latin-1. A literal must be split where a hex digit follows the escape,
        // as in \xB0 before C, or the compiler takes the C as part of the number.
        const char* system;
        const char* shown;  // UTF-8
    };
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    // Static texts treat '&' as the system does; buttons keep it for Qt's own mnemonics.
    for (Case c : {Case{kReading,
                        "Digital Temp (\xB0"
                        "C)",
                        "Digital Temp (\u00B0C)"},
                   Case{kReadout, "Orvan\xAE Kelvo", "Orvan\u00AE Kelvo"},
                   Case{kNote, "R&&D &Notes", "R&D Notes"}, Case{kGo, "&Stop \x80", "&Stop \u20AC"},
                   Case{kLog, "&Log to file", "&Log to file"}}) {
        SCOPED_TRACE(c.system);
        dialog.set_text(c.id, c.system);
        QWidget* w = shown.control<QWidget>(c.id);
        // QLabel and QAbstractButton share no base class with text(), hence the casts. The second
        // cast isn't checked for null, so a new case must name a static text or a button.
        auto text = [&] {
            if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
            return qobject_cast<QAbstractButton*>(w)->text();
        };
        EXPECT_TRUE(wait_until([&] { return text() == QString::fromUtf8(c.shown); }))
            << text().toStdString();
    }
    EXPECT_EQ(shown.window()->windowTitle(), QString::fromUtf8("Test \u00B0 Monitor"));
    auto* label = shown.control<QLabel>(kReading);
    // QLabel's default, AutoText, would render a text that looks like markup as rich text instead
    // of showing its characters.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().contains(QChar(0x00B0)));
}

TEST(QtSync, ColourHookFillsStaticBackgroundsOnly) {
    RecordingDialog dialog;
    // Atomic because the test changes it while the hook may read it, whichever thread the hook
    // runs on.
    std::atomic<bool> active{false};
    // Registered with -1 instead of a control's id; the hook picks the controls by m.id itself. It
    // leaves kNote's colour unset on purpose, which gives the "no choice" case checked below. The
    // second member of the colour is the transparent flag.
    dialog.route(MessageKind::CtlColor, -1, [&](const Message& m) {
        if (m.id == kReadout) *m.colour = {active ? Rgb{0, 200, 200} : Rgb{255, 0, 0}, false};
        if (m.id == kReading) *m.colour = {Rgb{255, 255, 255}, true};
    });
    ShownDialog shown(dialog);
    auto* readout = shown.control<QLabel>(kReadout);
    auto* reading = shown.control<QLabel>(kReading);
    auto* note = shown.control<QLabel>(kNote);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    const QColor face = QApplication::palette().color(QPalette::Window);
    ASSERT_TRUE(wait_until([&] { return readout->autoFillBackground(); }));
    EXPECT_EQ(background_pixel(readout), QColor(255, 0, 0));
    EXPECT_EQ(readout->palette().color(QPalette::WindowText), text);  // text keeps its colour
    // Transparent: the dialog shows through; no choice: the framework's palette.
    EXPECT_FALSE(reading->autoFillBackground());
    EXPECT_EQ(background_pixel(reading), face);
    EXPECT_FALSE(note->autoFillBackground());
    EXPECT_EQ(background_pixel(note), face);

    // Set before the text changes, since the hook reads the flag when it is asked again. Flipping
    // the flag alone tells the dialog nothing.
    active = true;
    dialog.set_text(kReadout, "52");  // a change repaints, and the hook is asked again
    EXPECT_TRUE(wait_until([&] { return background_pixel(readout) == QColor(0, 200, 200); }));
}

TEST(QtSync, FontRequestsShapeTheText) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    auto* readout = shown.control<QLabel>(kReadout);
    const int before = QFontMetrics(readout->font()).height();
    dialog.set_font(kReadout, FontSpec{"Arial", 40, 12, 700});
    ASSERT_TRUE(wait_until([&] { return readout->font().weight() == QFont::Bold; }));
    QFontMetrics metrics(readout->font());
    EXPECT_GT(metrics.height(), before);
    EXPECT_NEAR(metrics.height(), 40, 2);  // a positive height is the whole cell
    // The width asked for is the average character width as the system measures it: the
    // lowercase letters and the space weighted by how often they occur.
    const int weights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                             56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    double weighted = 166 * metrics.horizontalAdvance(QLatin1Char(' '));
    for (int i = 0; i < 26; ++i)
        weighted += weights[i] * metrics.horizontalAdvance(QLatin1Char(static_cast<char>('a' + i)));
    EXPECT_NEAR(weighted / 1000, 12, 1.0);
    // So narrowed, a bold hyphen is still a dash, wider than it is thick.
    QRect dash = metrics.boundingRect(QLatin1Char('-'));
    EXPECT_GT(dash.width(), dash.height() * 1.3) << dash.width() << "x" << dash.height();
    // Other controls keep the dialog's font.
    EXPECT_EQ(QFontMetrics(shown.control<QLabel>(kReading)->font()).height(), before);
}

TEST(QtSync, TimersTickIntoTheDialogUntilKilled) {
    RecordingDialog dialog;
    dialog.record(MessageKind::Timer);
    ShownDialog shown(dialog);
    // Finds the timer by its interval alone, so the 25 here must match the one given to set_timer.
    auto timer_running = [&] {
        for (QTimer* t : shown.window()->findChildren<QTimer*>())
            if (t->isActive() && t->interval() == 25) return true;
        return false;
    };
    dialog.set_timer(7, 25);
    // Three ticks show that the timer repeats; a single shot would give only one.
    ASSERT_TRUE(wait_until([&] { return dialog.seen(MessageKind::Timer).size() >= 3; }));
    for (const Message& m : dialog.seen(MessageKind::Timer)) EXPECT_EQ(m.id, 7);
    EXPECT_TRUE(timer_running());
    dialog.kill_timer(7);
    // Looks at the QTimer itself, because a mere absence of further messages would need a fixed
    // delay to observe.
    EXPECT_TRUE(wait_until([&] { return !timer_running(); }));
}

TEST(QtSync, MenuBarFollowsTheModel) {
    RecordingDialog dialog(test_template(true));
    ShownDialog shown(dialog);
    auto* bar = shown.window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // Two entries at the start make the later count of one a real change. The one left must be
    // Help, which shows that position 0 removed the first entry.
    ASSERT_EQ(bar->actions().size(), 2);
    dialog.delete_menu_position(0);
    ASSERT_TRUE(wait_until([&] { return bar->actions().size() == 1; }));
    EXPECT_EQ(bar->actions().front()->text(), "&Help");
}

TEST(QtSync, WindowStateFollowsTheModel) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    dialog.show_window(ShowCommand::Minimize);
    // Each state is awaited before the next request, so every transition is seen on its own and
    // not just the last one.
    EXPECT_TRUE(wait_until([&] { return shown.window()->isMinimized(); }));
    dialog.show_window(ShowCommand::Restore);
    EXPECT_TRUE(wait_until([&] { return !shown.window()->isMinimized(); }));
    dialog.show_window(ShowCommand::Hide);
    EXPECT_TRUE(wait_until([&] { return !shown.window()->isVisible(); }));
    dialog.show_window(ShowCommand::Show);
    EXPECT_TRUE(wait_until([&] { return shown.window()->isVisible(); }));
}

TEST(QtSync, ForegroundRequestsActivateTheWindow) {
    RecordingDialog first, second;
    ShownDialog shown_first(first);
    ShownDialog shown_second(second);
    // Makes sure the second window is active first; otherwise the wait below could succeed without
    // set_foreground doing anything.
    ASSERT_EQ(QApplication::activeWindow(), shown_second.window());
    first.set_foreground();
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == shown_first.window(); }));
}

TEST(QtSync, ControlKindsBecomeTheirWidgets) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    EXPECT_TRUE(shown.control<QPushButton>(kIdOk)->isDefault());
    EXPECT_FALSE(shown.control<QPushButton>(kGo)->isDefault());
    EXPECT_FALSE(shown.control<QComboBox>(kLevel)->isEditable());
    EXPECT_TRUE(shown.control<QComboBox>(kName)->isEditable());
    EXPECT_FALSE(shown.control<QProgressBar>(kProgress)->isTextVisible());
    EXPECT_FALSE(shown.window()->windowIcon().isNull());
    struct Case {
        int id;
        QFrame::Shape frame;
        Qt::Alignment horizontal;
    };
    for (Case c : {Case{kReading, QFrame::NoFrame, Qt::AlignLeft},
                   Case{kReadout, QFrame::Panel, Qt::AlignHCenter},
                   Case{kNote, QFrame::NoFrame, Qt::AlignRight}}) {
        SCOPED_TRACE(c.id);
        auto* label = shown.control<QLabel>(c.id);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->frameShape(), c.frame);
        // The shadow matters only where a frame is drawn, so it is checked for the framed label
        // alone.
        if (c.frame != QFrame::NoFrame) {
            EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
        }
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.horizontal);
        // QLabel centres its text vertically by default, so top alignment has to be set explicitly
        // for each static text.
        EXPECT_EQ(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignTop);
    }
}

TEST(QtSync, PicturesAreDrawnScaledToTheirControl) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    const ControlTemplate* icon = nullptr;
    for (const ControlTemplate& c : dialog.templ().controls)
        if (c.kind == ControlKind::StaticIcon) icon = &c;
    ASSERT_NE(icon, nullptr);
    // The expected rectangle is computed from the template's dialog units, so the test follows the
    // template when the icon is moved or resized.
    PixelRect r = dlu_to_pixels(dialog.templ(), icon->x, icon->y, icon->cx, icon->cy);
    auto* client = shown.window()->findChild<QWidget*>(QStringLiteral("client"));
    // Picks the widget by the centre of that rectangle, in the client's coordinates. The geometry
    // check then proves that it fills exactly the icon's place.
    QWidget* picture = client->childAt(r.x + r.w / 2, r.y + r.h / 2);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(r.x, r.y, r.w, r.h));
    QImage image = picture->grab().toImage();
    // The picture's 32 units over the control: the blue face at 1/4 across, the red bulb at
    // its centre (16, 24).
    EXPECT_EQ(image.pixelColor(image.width() / 4, image.height() / 4), QColor(0, 84, 166));
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() * 3 / 4), QColor(214, 32, 32));
}

TEST(QtSync, GroupBoxesStayBehindTheirControls) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    auto* group = shown.window()->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Readings");
    auto* go = shown.control<QPushButton>(kGo);
    const QObjectList& stacking = go->parentWidget()->children();  // bottom first
    EXPECT_LT(stacking.indexOf(group), stacking.indexOf(go));
    EXPECT_TRUE(group->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Both the geometry and childAt use the parent's coordinates. The button, not the group box
    // around it, must be what a click at its centre finds.
    EXPECT_EQ(go->parentWidget()->childAt(go->geometry().center()), go);
}

}  // namespace
}  // namespace kelvo_qt_test
