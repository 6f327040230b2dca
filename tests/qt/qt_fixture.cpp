/*
 * Builds the dialog, menu and icon that the front-end's tests work on, and creates the shared
 * front-end on first use. Resources are installed before that front-end is constructed, and asking
 * for a template goes through it, so a dialog finds its menu and icon ready. A test makes a
 * recording dialog from the template, shows it through the scoped helper and turns the event loop
 * until a condition holds. Recorded messages are guarded by a mutex, while windows belong to the
 * GUI thread.
 */
#include "qt_fixture.h"

#include "platform/ui/templates.h"

namespace kelvo_qt_test {
namespace {

// Takes the text before the style, so that the two trailing arguments can be left out for plain
// controls.
ControlTemplate C(int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                  std::uint32_t st = style::kNone, int resource = 0) {
    return {id, kind, text, st, x, y, cx, cy, resource};
}

DialogTemplate build(bool with_menu) {
    using K = ControlKind;
    DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "Test \xB0 Monitor";
    t.cx = 220;
    t.cy = 160;
    t.style = dialog_style::kSystemMenu | dialog_style::kMinimizeBox | dialog_style::kModalFrame;
    t.icon = kIconId;
    t.menu = with_menu ? kMenuId : 0;
    // Positions and sizes are in dialog units. The degree sign's literal is split because a hex
    // escape takes in every hex digit after it, and the C would become part of it. A doubled
    // ampersand stands for a literal one, a single one marks the shortcut letter. kGroup starts a
    // new radio group: Fast and Slow form the first, Off stands in the second.
    t.controls = {
        C(kReading, K::Static,
          "Digital Temp (\xB0"
          "C)",
          14, 14, 80, 8),
        C(kReadout, K::Static, "--", 14, 24, 80, 18, style::kSunken | style::kCentered),
        C(kGo, K::PushButton, "&Go", 100, 14, 50, 14),
        C(kNote, K::Static, "R&&D &Notes", 100, 32, 70, 8, style::kRight),
        C(-1, K::StaticIcon, "", 180, 14, 24, 24, style::kNone, kIconId),
        C(kLog, K::CheckBox, "&Log to file", 14, 52, 80, 10),
        C(kFast, K::RadioButton, "Fast", 100, 52, 36, 10, style::kGroup),
        C(kSlow, K::RadioButton, "Slow", 138, 52, 36, 10),
        C(kOff, K::RadioButton, "Off", 178, 52, 34, 10, style::kGroup),
        C(kValue, K::Edit, "", 14, 66, 60, 12, style::kNumber),
        C(kLevel, K::DropDownList, "", 100, 66, 50, 60, style::kVScroll),
        C(kName, K::DropDownCombo, "", 155, 66, 58, 60),
        C(kProgress, K::ProgressBar, "", 14, 83, 199, 9),
        C(kLines, K::ListBox, "", 7, 96, 206, 40,
          style::kNoSelection | style::kHScroll | style::kVScroll),
        C(kIdOk, K::DefPushButton, "OK", 110, 142, 50, 14),
        C(kIdCancel, K::PushButton, "Cancel", 163, 142, 50, 14),
        // Last in the template, yet a frame behind the controls it holds.
        C(-1, K::GroupBox, "Readings", 7, 3, 206, 44),
    };
    return t;
}

Picture build_icon() {
    Picture p{32, 32, {}};
    Shape back;
    back.kind = Shape::Kind::RoundRect;
    back.w = back.h = 32;
    back.fill = Rgb8{0, 84, 166};
    Shape bulb;
    bulb.kind = Shape::Kind::Ellipse;
    bulb.x = 10;
    bulb.y = 18;
    bulb.w = bulb.h = 12;
    bulb.fill = Rgb8{214, 32, 32};
    bulb.pen = Rgb8{255, 255, 255};
    // The background comes before the bulb, which lies inside it: x from 10 to 22 and y from 18 to
    // 30 of 32.
    p.shapes = {back, bulb};
    return p;
}

MenuTemplate build_menu() {
    MenuTemplate m;
    m.id = kMenuId;
    // Each entry holds its text, id, separator flag and children. Popups and the separator have id
    // 0, as they send no command.
    m.popups = {
        {"&File",
         0,
         false,
         {{"&Open...", kMenuOpen, false, {}},
          {"", 0, true, {}},
          {"&Clear", kMenuClear, false, {}}}},
        {"&Help", 0, false, {{"&About", kMenuAbout, false, {}}}},
    };
    return m;
}

void install_resources() {
    // Static because the lookups below hand out pointers to them, which have to stay valid for the
    // whole process. Unknown ids get null, and every string lookup gives an empty string.
    static const Picture icon = build_icon();
    static const MenuTemplate menu = build_menu();
    set_resources({[](int id) { return id == kMenuId ? &menu : nullptr; },
                   [](int) { return std::string(); },
                   [](int id) { return id == kIconId ? &icon : nullptr; }});
}

}  // namespace

QtFrontEnd& front_end() {
    // Never destroyed: the application outlives every test, and Qt wants it torn down before
    // the process's own statics, which a leak sidesteps.
    static QtFrontEnd* const instance = [] {
        // Qt picks its platform when the application is created, so this must come before the
        // constructor below. A display or platform already set in the environment is left alone.
        if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        install_resources();
        static int argc = 1;
        static char name[] = "qt_front_end_tests";
        static char* argv[] = {name, nullptr};
        return new QtFrontEnd(argc, argv);
    }();
    return *instance;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. The limit is looked at between rounds only, so a slow event handler can
    // overrun it.
    while (!done()) {
        if (clock.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

const DialogTemplate& test_template(bool with_menu) {
    front_end();  // resources first: a template with a menu reads it when a dialog is made
    // Both variants are built on the first call and kept, so the references handed out stay valid
    // for every dialog made from them.
    static const DialogTemplate plain = build(false);
    static const DialogTemplate menu = build(true);
    return with_menu ? menu : plain;
}

RecordingDialog::RecordingDialog(const DialogTemplate& templ, Dialog* parent)
    : Dialog(templ, parent) {}

void RecordingDialog::record(MessageKind kind) {
    // The id -1 routes the message whatever control it concerns; saw() does the filtering by id
    // later.
    route(kind, -1, [this](const Message& m) {
        {
            // The lock is released before the default handling. That may send this dialog further
            // messages, and recording one with the mutex still held would deadlock.
            std::lock_guard lock(mutex_);
            seen_.push_back(m);
        }
        // A route takes the place of the default handling, so the message is passed on by hand to
        // keep the dialog behaving normally.
        default_handling(m);
    });
}

std::vector<Message> RecordingDialog::seen(MessageKind kind) const {
    // Returns copies in order of arrival, so the caller can go through them while more messages
    // are recorded.
    std::lock_guard lock(mutex_);
    std::vector<Message> out;
    for (const Message& m : seen_)
        if (m.kind == kind) out.push_back(m);
    return out;
}

bool RecordingDialog::saw(MessageKind kind, int id) const {
    // The lock is taken inside seen(); taking it here as well would deadlock, as the mutex is not
    // recursive.
    for (const Message& m : seen(kind))
        if (m.id == id) return true;
    return false;
}

// Keeps only a reference, so the dialog must be declared before this object and outlive it.
ShownDialog::ShownDialog(RecordingDialog& dialog) : dialog_(dialog) {
    front_end().show_modeless(dialog_);
    EXPECT_TRUE(wait_until([&] { return window() && window()->isVisible(); }));
    // Keys reach a window's shortcuts only while it is the active one.
    if (QWidget* w = window()) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
}

ShownDialog::~ShownDialog() {
    // Destroys the window alone; the dialog and its recorded messages stay with the test.
    front_end().destroy_modeless(dialog_);
}

QWidget* ShownDialog::window() const {
    return front_end().window_of(dialog_);
}

}  // namespace kelvo_qt_test
