// What the user does with the widgets reaches the dialog as model state and messages.
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "qt_fixture.h"

namespace kelvo_qt_test {
namespace {

// Drives the shown widgets as a user would, with clicks, keys, menu actions and window states, and
// checks what reaches the dialog behind them. A test first sets up its dialog with recording,
// routes or initial state, then shows it, acts, and looks at the messages seen or at the model's
// checks, texts and selections. Closing and minimising are the model's decision, so both are tried
// with a dialog that agrees and one that does not. The popup finder returns null while no menu is
// visible, which lets the system menu tests poll it.
QMenu* open_popup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
    return nullptr;
}

// Separators become "-", so one comparison covers the entries, their order and the breaks between
// them.
QStringList texts_of(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The text must match in full, including the mnemonic's ampersand and any shortcut after a tab, as
// in "&Close\tAlt+F4". No match gives null, and callers trigger the result directly, so they have
// to name an entry that exists.
QAction* action_named(const QList<QAction*>& actions, const QString& text) {
    for (QAction* a : actions)
        if (a->text() == text) return a;
    return nullptr;
}

TEST(QtInput, ClickingPushButtonsSendsTheirCommands) {
    // int{kGo} gives the braced list a single element type, which the loop needs to deduce it. The
    // dialog is created anew for each id, so a command that ends one cannot disturb the next.
    for (int id : {int{kGo}, kIdCancel, kIdOk}) {
        SCOPED_TRACE(id);
        RecordingDialog dialog;
        dialog.record(MessageKind::Command);
        ShownDialog shown(dialog);
        auto* button = shown.control<QPushButton>(id);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(wait_until([&] { return dialog.saw(MessageKind::Command, id); }));
        // One click must give exactly one command, so a button wired to two signals would fail
        // here.
        ASSERT_EQ(dialog.seen(MessageKind::Command).size(), 1u);
    }
}

TEST(QtInput, CheckBoxClickSetsTheCheckBeforeTheCommand) {
    RecordingDialog dialog;
    std::vector<int> at_command;
    // The handler reads the check while the command is being delivered. If the command came before
    // the model was updated, the two clicks would record {0, 1} instead of {1, 0}.
    dialog.route(MessageKind::Command, kLog,
                 [&](const Message&) { at_command.push_back(dialog.checked(kLog)); });
    ShownDialog shown(dialog);
    auto* box = shown.control<QCheckBox>(kLog);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return at_command.size() == 2; }));
    EXPECT_EQ(at_command, (std::vector<int>{1, 0}));
}

TEST(QtInput, RadioClickChecksItsButtonAndClearsOnlyItsGroup) {
    RecordingDialog dialog;
    // -1 is no check state, so it marks that the command has not arrived yet.
    int slow_at_command = -1, fast_at_command = -1;
    dialog.route(MessageKind::Command, kSlow, [&](const Message&) {
        slow_at_command = dialog.checked(kSlow);
        fast_at_command = dialog.checked(kFast);
    });
    dialog.set_check(kFast, 1);
    dialog.set_check(kOff, 1);
    ShownDialog shown(dialog);
    auto* slow = shown.control<QRadioButton>(kSlow);
    ASSERT_NE(slow, nullptr);
    // The click has to start from a window that already shows kFast as checked; otherwise its
    // clearing would prove nothing.
    ASSERT_TRUE(wait_until([&] { return shown.control<QRadioButton>(kFast)->isChecked(); }));
    QTest::mouseClick(slow, Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return slow_at_command != -1; }));
    EXPECT_EQ(slow_at_command, 1);
    EXPECT_EQ(fast_at_command, 0);
    EXPECT_EQ(dialog.checked(kOff), 1);  // the other group keeps its choice
    EXPECT_FALSE(shown.control<QRadioButton>(kFast)->isChecked());
    EXPECT_TRUE(shown.control<QRadioButton>(kOff)->isChecked());
}

TEST(QtInput, ModelMayClearEveryRadioOfAGroup) {
    RecordingDialog dialog;
    dialog.set_check(kFast, 1);
    ShownDialog shown(dialog);
    ASSERT_TRUE(wait_until([&] { return shown.control<QRadioButton>(kFast)->isChecked(); }));
    // Qt does not let the checked button of an exclusive group be unchecked by setChecked(false)
    // alone, so a front end that relied on this would leave the button set and the wait would run
    // out.
    dialog.set_check(kFast, 0);
    EXPECT_TRUE(wait_until([&] { return !shown.control<QRadioButton>(kFast)->isChecked(); }));
    EXPECT_FALSE(shown.control<QRadioButton>(kSlow)->isChecked());
}

TEST(QtInput, DialogKeysBecomeMessages) {
    struct Case {
        const char* name;
        Qt::Key key;
        MessageKind kind;
        int id;
        std::uint32_t param;
    };
    for (Case c : {Case{"escape", Qt::Key_Escape, MessageKind::Command, kIdCancel, 0},
                   Case{"enter", Qt::Key_Return, MessageKind::Command, kIdOk, 0},
                   Case{"help", Qt::Key_F1, MessageKind::Help, 0, kHelpFromWindow}}) {
        SCOPED_TRACE(c.name);
        RecordingDialog dialog;
        dialog.record(c.kind);
        ShownDialog shown(dialog);
        // The keys go to a focused edit field and not to the window, which shows that the field
        // does not keep them to itself.
        auto* edit = shown.control<QLineEdit>(kValue);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClick(edit, c.key);
        ASSERT_TRUE(wait_until([&] { return !dialog.seen(c.kind).empty(); }));
        EXPECT_EQ(dialog.seen(c.kind).front().id, c.id);
        EXPECT_EQ(dialog.seen(c.kind).front().param, c.param);
    }
}

TEST(QtInput, EnterOnAFocusedButtonPressesThatButton) {
    RecordingDialog dialog;
    dialog.record(MessageKind::Command);
    ShownDialog shown(dialog);
    auto* go = shown.control<QPushButton>(kGo);
    go->setFocus();
    QTest::keyClick(go, Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !dialog.seen(MessageKind::Command).empty(); }));
    // From the edit field the same key gives kIdOk, so kGo here shows that focus comes before the
    // default button.
    EXPECT_EQ(dialog.seen(MessageKind::Command).front().id, kGo);
}

TEST(QtInput, EnterDoesNotPressADisabledDefaultButton) {
    RecordingDialog dialog;
    dialog.record(MessageKind::Command);
    dialog.enable(kIdOk, false);
    ShownDialog shown(dialog);
    // The model was told before the window existed; the key must not be sent until the widget is
    // seen to be disabled.
    ASSERT_TRUE(wait_until([&] { return !shown.control<QPushButton>(kIdOk)->isEnabled(); }));
    auto* edit = shown.control<QLineEdit>(kValue);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);  // handled at once, in the key's own event
    EXPECT_TRUE(dialog.seen(MessageKind::Command).empty());
    // Escape from the same field does arrive, so the empty list above means that Enter was refused
    // and not that keys were lost.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(dialog.saw(MessageKind::Command, kIdCancel));
}

TEST(QtInput, CloseBoxAsksTheModelWhichDecides) {
    RecordingDialog refusing;
    std::atomic<int> asked{0};
    // This handler takes the request and does nothing further, so the dialog must neither end nor
    // disappear.
    refusing.route(MessageKind::SysCommand, -1, [&](const Message& m) {
        if (m.param == kScClose) ++asked;  // and does not close
    });
    {
        ShownDialog shown(refusing);
        EXPECT_FALSE(shown.window()->close());
        EXPECT_EQ(asked, 1);
        // Gives a close that was merely queued the chance to happen before the window is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.window()->isVisible());
        EXPECT_FALSE(refusing.ended());
    }
    RecordingDialog accepting;
    accepting.record(MessageKind::SysCommand);
    accepting.record(MessageKind::Command);
    ShownDialog shown(accepting);
    // close() returns false for a willing dialog too, because the window passes the request on and
    // does not close by itself. The dialog ends through its cancel command, which is why the
    // result is kIdCancel.
    EXPECT_FALSE(shown.window()->close());
    ASSERT_TRUE(wait_until([&] { return accepting.ended(); }));
    ASSERT_EQ(accepting.seen(MessageKind::SysCommand).size(), 1u);
    EXPECT_EQ(accepting.seen(MessageKind::SysCommand).front().param, kScClose);
    EXPECT_TRUE(accepting.saw(MessageKind::Command, kIdCancel));  // the framework's default
    EXPECT_EQ(accepting.result(), kIdCancel);
}

TEST(QtInput, TypingAndChoosingUpdateTheModel) {
    RecordingDialog dialog;
    for (const char* level : {"Low", "Medium", "High"}) dialog.add_string(kLevel, level);
    for (const char* name : {"alpha", "beta"}) dialog.add_string(kName, name);
    ShownDialog shown(dialog);
    auto* edit = shown.control<QLineEdit>(kValue);
    auto* level = shown.control<QComboBox>(kLevel);
    auto* name = shown.control<QComboBox>(kName);
    ASSERT_TRUE(edit && level && name);
    // The strings were added before the dialog was shown, so the key presses below wait until the
    // combo boxes hold them.
    ASSERT_TRUE(wait_until([&] { return level->count() == 3 && name->count() == 2; }));

    edit->setFocus();
    QTest::keyClicks(edit, "4x2");  // a number field takes digits only
    // Read without a wait: the test's keys are handled before keyClicks() returns, so the model
    // must be up to date by then.
    EXPECT_EQ(dialog.text(kValue), "42");

    level->setFocus();
    QTest::keyClick(level, Qt::Key_Down);
    QTest::keyClick(level, Qt::Key_Down);
    // Comparing with the widget's own index avoids assuming where the first Down lands. The check
    // for 0 or more then rules out that both are merely -1.
    EXPECT_EQ(dialog.selection(kLevel), level->currentIndex());
    EXPECT_GE(dialog.selection(kLevel), 0);

    name->setFocus();
    // With the old text selected, the first typed character replaces it and the expected value
    // holds only what is typed here.
    name->lineEdit()->selectAll();
    QTest::keyClicks(name->lineEdit(), QStringLiteral("gamma \u00B0"));
    // The degree sign is one byte in the model's text, not the two it would take in UTF-8.
    EXPECT_EQ(dialog.text(kName), "gamma \xB0");
    // What the code page cannot hold reaches the model as '?'.
    QTest::sendKeyEvent(QTest::Click, name->lineEdit(), Qt::Key_unknown, QStringLiteral("\u03A9"),
                        Qt::NoModifier);
    EXPECT_EQ(dialog.text(kName), "gamma \xB0?");

    name->setFocus();
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(dialog.selection(kName), name->currentIndex());
    EXPECT_EQ(QString::fromStdString(dialog.text(kName)), name->currentText());  // ASCII items
}

TEST(QtInput, MenuItemsSendTheirCommands) {
    RecordingDialog dialog(test_template(true));
    dialog.record(MessageKind::Command);
    ShownDialog shown(dialog);
    auto* bar = shown.window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2);
    QMenu* file = bar->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(texts_of(*file), (QStringList{"&Open...", "-", "&Clear"}));
    // Triggering the action stands in for the click, so the menu need not be opened first.
    action_named(file->actions(), QStringLiteral("&Clear"))->trigger();
    ASSERT_TRUE(wait_until([&] { return dialog.saw(MessageKind::Command, kMenuClear); }));
    EXPECT_EQ(dialog.seen(MessageKind::Command).size(), 1u);
}

TEST(QtInput, SystemMenuOffersTheWindowCommandsAndTheProgramsEntries) {
    RecordingDialog dialog;
    dialog.record(MessageKind::SysCommand);
    // The entry without text is the second "-" in the list expected below, and sets the program's
    // own entry apart from the window commands.
    dialog.append_system_menu({"", 0, true, true, {}});
    dialog.append_system_menu({"&About Test...", 0x0010, false, true, {}});
    ShownDialog shown(dialog);
    auto* client = shown.window()->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, QPoint(2, 2),
                                  client->mapToGlobal(QPoint(2, 2)));
    // sendEvent() returns after the handler has run, so the menu must open without blocking; a
    // nested menu loop would keep the test from reaching its wait.
    QApplication::sendEvent(client, &right_click);
    QMenu* menu = nullptr;
    ASSERT_TRUE(wait_until([&] { return (menu = open_popup()) != nullptr; }));
    EXPECT_EQ(texts_of(*menu),
              (QStringList{"&Restore", "Mi&nimize", "-", "&Close\tAlt+F4", "-", "&About Test..."}));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());  // not minimised: nothing to restore
    action_named(menu->actions(), QStringLiteral("&About Test..."))->trigger();
    menu->close();
    ASSERT_TRUE(wait_until([&] { return !dialog.seen(MessageKind::SysCommand).empty(); }));
    Message m = dialog.seen(MessageKind::SysCommand).front();
    // A program's entry carries its number both as id and as param, whereas the window commands
    // are told apart by param in these tests.
    EXPECT_EQ(m.id, 0x0010);
    EXPECT_EQ(m.param, 0x0010u);
}

TEST(QtInput, SystemMenuCloseIsTheCloseCommand) {
    RecordingDialog dialog;
    dialog.record(MessageKind::SysCommand);
    ShownDialog shown(dialog);
    // Alt+Space reaches the menu by keyboard, where the test above used a right click.
    QTest::keyClick(shown.window(), Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = nullptr;
    ASSERT_TRUE(wait_until([&] { return (menu = open_popup()) != nullptr; }));
    action_named(menu->actions(), QStringLiteral("&Close\tAlt+F4"))->trigger();
    menu->close();
    ASSERT_TRUE(wait_until([&] { return dialog.ended(); }));
    EXPECT_EQ(dialog.seen(MessageKind::SysCommand).front().param, kScClose);
}

TEST(QtInput, HelpInAnOpenMenuIsHelpFromTheMenu) {
    RecordingDialog dialog(test_template(true));
    dialog.record(MessageKind::Help);
    ShownDialog shown(dialog);
    QMenu* file = shown.window()->findChild<QMenuBar*>()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    file->popup(shown.window()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(wait_until([&] { return file->isVisible(); }));
    // The key goes to the open menu itself, and the param must then say menu where the same key in
    // an edit field says window.
    QTest::keyClick(file, Qt::Key_F1);
    ASSERT_TRUE(wait_until([&] { return !dialog.seen(MessageKind::Help).empty(); }));
    file->close();
    EXPECT_EQ(dialog.seen(MessageKind::Help).front().param, kHelpFromMenu);
    // One key press must not be reported a second time by the window beneath the menu.
    EXPECT_EQ(dialog.seen(MessageKind::Help).size(), 1u);
}

TEST(QtInput, MinimisingByTheUserGoesThroughTheModel) {
    RecordingDialog dialog;
    dialog.record(MessageKind::SysCommand);
    ShownDialog shown(dialog);
    // Setting the state on the window imitates the user: the window changes first and the model
    // has to learn of it through a message.
    shown.window()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(wait_until([&] { return dialog.minimized(); }));
    EXPECT_EQ(dialog.seen(MessageKind::SysCommand).front().param, kScMinimize);
    shown.window()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(wait_until([&] { return !dialog.minimized(); }));
    // The record now holds both requests in order, so the minimise was read from the front and the
    // restore is read from the back.
    EXPECT_EQ(dialog.seen(MessageKind::SysCommand).back().param, kScRestore);
}

TEST(QtInput, RefusedMinimiseLeavesTheWindowRestored) {
    RecordingDialog dialog;
    std::atomic<int> asked{0};
    // The message is counted and otherwise ignored, so the model never becomes minimised and the
    // window has to come back to match it.
    dialog.route(MessageKind::SysCommand, -1, [&](const Message&) { ++asked; });
    ShownDialog shown(dialog);
    shown.window()->setWindowState(Qt::WindowMinimized);
    // Any count above zero will do, because putting the window back may itself bring another
    // message.
    ASSERT_TRUE(wait_until([&] { return asked > 0; }));
    EXPECT_TRUE(wait_until([&] { return !shown.window()->isMinimized(); }));
    EXPECT_FALSE(dialog.minimized());
}

}  // namespace
}  // namespace kelvo_qt_test
