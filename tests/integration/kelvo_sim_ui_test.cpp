// `kelvo-sim ui` as lab scripts and end-to-end tests run it, against a dialog running in a
// process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/ui_child.h"
#include "support/until.h"

namespace {

using kelvo_test::RunResult;
using kelvo_test::shell_quote;
using kelvo_test::UiChild;
namespace ids = kelvo_test::ui_child;
namespace ui = platform::ui;

// The degree sign lies outside ASCII, so a listing or a lookup by title passes only if the text
// survives its way between the processes and the command line as UTF-8.
constexpr const char* kTitleUtf8 = "Ui Test \u00B0 Window";
const std::string kLabel = std::to_string(ids::kLabel);

std::string id_text(int id) {
    return std::to_string(id);
}

// The value of a "key: value" line of `ui state`.
std::string field(const std::string& out, const std::string& key) {
    // Takes the first match anywhere in the output. For "checked: 1\n" and the key "checked", the
    // match is at 0, 7 + 2 characters are skipped, and "1" is returned. The key must therefore not
    // also end an earlier key.
    auto at = out.find(key + ": ");
    // A missing key gives a marker such as "<no checked>" instead of an empty string. A comparison
    // then fails with the key's name in the message, and a poll through until() just goes on.
    if (at == std::string::npos) return "<no " + key + ">";
    at += key.size() + 2;
    // On a last line without a newline, find() gives npos. The count is then larger than what is
    // left, and substr() stops at the end of the string.
    return out.substr(at, out.find('\n', at) - at);
}

// Base for tests that start their own children, or several of them. A derived fixture's members
// are built after machine_ and destroyed before it, so a child held there lives entirely within
// the machine's lifetime.
class KelvoSimUiMachine : public ::testing::Test {
protected:
    RunResult sim(const std::vector<std::string>& args) {
        return kelvo_test::run_kelvo_sim(KELVO_SIM_PATH, args, machine_.dir());
    }
    // Runs `args` until `done` holds of its result, with generous patience.
    RunResult until(const std::vector<std::string>& args,
                    const std::function<bool(const RunResult&)>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        RunResult r = sim(args);
        // The first run comes before any look at the clock, so there is always a result to return.
        // The deadline is checked only between runs and does not cut short one in progress.
        while (!done(r) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            r = sim(args);
        }
        // After the deadline this is simply the last result, with no failure recorded, so callers
        // have to check the awaited value again.
        return r;
    }

    kelvo_test::TempMachine machine_;
};

// A machine with the test dialog running in a child process.
class KelvoSimUi : public KelvoSimUiMachine {
protected:
    // The fatal assertion matters here: when SetUp() fails fatally, GoogleTest skips the test
    // body, so tests can use window_ without checking it.
    void SetUp() override {
        auto w = child_.wait_for_window();
        ASSERT_TRUE(w) << "the child's window never came";
        window_ = *w;
    }
    // Puts the window's id between the verb and its own arguments: "click" with {"11"} becomes `ui
    // click <id> 11`. Verbs that name no window, such as `list` and `box`, go through sim()
    // directly.
    RunResult ui_verb(const std::string& verb, std::vector<std::string> rest = {}) {
        std::vector<std::string> args{"ui", verb, window_.id};
        args.insert(args.end(), rest.begin(), rest.end());
        return sim(args);
    }
    // Waits for the label to show `text`: what the child's handlers saw.
    void expect_label(const std::string& text) {
        // Handlers may still be running when the verb that set them off has returned, so the label
        // is polled instead of read once. `wait` accepts a part of the text ("clicked" matches
        // "clicked 1"). A caller must therefore expect something the label does not already show,
        // or the wait succeeds on the old text.
        auto r = sim({"ui", "wait", window_.id, kLabel, text, "--timeout", "20"});
        EXPECT_EQ(r.exit_code, 0) << "label never showed " << text << ": " << r.out << r.err;
    }

    UiChild child_;
    ui::WindowInfo window_;
};

TEST_F(KelvoSimUi, ListShowsIdPidTemplateAndTitleInUtf8) {
    auto r = sim({"ui", "list"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Comparing the whole output also shows that the child's window is the only one listed. The
    // fields are separated by tabs: id, process id, template number, title.
    EXPECT_EQ(r.out,
              window_.id + "\t" + std::to_string(child_.pid()) + "\t7100\t" + kTitleUtf8 + "\n");
}

TEST_F(KelvoSimUi, AWindowIsFoundByIdTemplateOrTitle) {
    for (const std::string& named : {window_.id, std::string("7100"), std::string(kTitleUtf8),
                                     std::string("Test \u00B0 Win")}) {
        auto r = sim({"ui", "text", named, kLabel});
        EXPECT_EQ(r.exit_code, 0) << named << ": " << r.err;
        EXPECT_EQ(r.out, "ready\n") << named;
    }
    for (const std::string& named :
         {std::string("7101"), std::string("No Such Window"), std::string("1-1")}) {
        auto r = sim({"ui", "text", named, kLabel});
        EXPECT_NE(r.exit_code, 0) << named;
        EXPECT_NE(r.err.find("no window matches \"" + named + "\""), std::string::npos) << r.err;
    }
}

TEST_F(KelvoSimUi, TextAndItemsReadTheControls) {
    // Text comes back raw: the button keeps the ampersand of its mnemonic, and an empty edit still
    // prints its newline.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"text", kLabel}, "ready\n"},
        {{"text", id_text(ids::kGo)}, "&Go\n"},
        {{"text", id_text(ids::kEdit)}, "\n"},
        {{"items", id_text(ids::kList)}, "First\nSecond\nThird \u00B0C\n"},
        {{"items", id_text(ids::kCombo)}, "Alpha\nBeta\nGamma\n"},  // a sorted combo box
    };
    for (const auto& [args, out] : cases) {
        auto r = ui_verb(args[0], {args[1]});
        EXPECT_EQ(r.exit_code, 0) << args[0] << " " << args[1] << ": " << r.err;
        EXPECT_EQ(r.out, out) << args[0] << " " << args[1];
    }
}

TEST_F(KelvoSimUi, ClickRunsTheButtonsHandler) {
    auto r = ui_verb("click", {id_text(ids::kGo)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Waiting for the first count before clicking again separates the two runs. The second wait
    // then needs "clicked 2", which the text left by the first click cannot satisfy.
    expect_label("clicked 1");
    ASSERT_EQ(ui_verb("click", {id_text(ids::kGo)}).exit_code, 0);
    expect_label("clicked 2");
}

TEST_F(KelvoSimUi, WaitGivesUpPrintingTheLastText) {
    auto r = sim({"ui", "wait", window_.id, kLabel, "never shown", "--timeout", "0.3"});
    EXPECT_NE(r.exit_code, 0);
    // A failed wait still prints the control's text on standard output, while the reason goes to
    // standard error. A script can thus see what was there instead.
    EXPECT_EQ(r.out, "ready\n");
    EXPECT_NE(r.err.find("timed out waiting for control 10 to show \"never shown\""),
              std::string::npos)
        << r.err;
}

TEST_F(KelvoSimUi, WaitSeesATextThatComesLater) {
    RunResult waited;
    // The order of the waiter's first look and the click is not fixed, and need not be: `wait`
    // succeeds both when the text comes later and when it is already there.
    std::thread waiter([&] {
        waited = sim({"ui", "wait", window_.id, kLabel, "clicked", "--timeout", "20"});
    });
    auto click = ui_verb("click", {id_text(ids::kGo)});
    // The join has to come before anything reads `waited`, which the other thread writes. It also
    // has to come before any fatal assertion, since leaving the test with the thread still
    // joinable would terminate the whole test program. That is why the click's status is checked
    // only afterwards.
    waiter.join();
    EXPECT_EQ(click.exit_code, 0) << click.err;
    EXPECT_EQ(waited.exit_code, 0) << waited.err;
    EXPECT_EQ(waited.out, "clicked 1\n");
}

TEST_F(KelvoSimUi, SetTypesIntoAnEditAndSendsNothing) {
    const std::string text = "Gr\u00FC\u00DFe 50\u00B0";
    auto r = ui_verb("set", {id_text(ids::kEdit), text});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // That no handler ran cannot be waited for. The test waits for the edit's new text instead,
    // and once that is visible a single read of the label is enough.
    auto waited = sim({"ui", "wait", window_.id, id_text(ids::kEdit), text, "--timeout", "20"});
    EXPECT_EQ(waited.exit_code, 0) << waited.err;
    EXPECT_EQ(waited.out, text + "\n");
    // The edit's Command handler would have written the label in the same posted task.
    EXPECT_EQ(ui_verb("text", {kLabel}).out, "ready\n");
    ASSERT_EQ(ui_verb("set", {id_text(ids::kDigits), "1234"}).exit_code, 0);
    EXPECT_EQ(
        sim({"ui", "wait", window_.id, id_text(ids::kDigits), "1234", "--timeout", "20"}).exit_code,
        0);
}

TEST_F(KelvoSimUi, CheckAndRadioButtonsActAsAClickWould) {
    // The first string of each step is the verb, the rest its arguments. `check` sets a given
    // state while `click` toggles, so the box goes 1, 0, 1, 0. The radio digits stand for A, B and
    // C: "010" is B alone, and choosing C gives "001", which shows that B was cleared.
    // Neighbouring steps expect different labels, so no wait can pass on the step before.
    const std::pair<std::vector<std::string>, const char*> steps[] = {
        {{"check", id_text(ids::kLoud), "1"}, "loud=1"},
        {{"click", id_text(ids::kLoud)}, "loud=0"},
        {{"click", id_text(ids::kLoud)}, "loud=1"},
        {{"check", id_text(ids::kLoud), "0"}, "loud=0"},
        {{"click", id_text(ids::kRadioB)}, "radio=010"},
        {{"check", id_text(ids::kRadioC), "1"}, "radio=001"},
        {{"click", id_text(ids::kRadioA)}, "radio=100"},
    };
    for (const auto& [args, label] : steps) {
        std::vector<std::string> rest(args.begin() + 1, args.end());
        auto r = ui_verb(args[0], rest);
        EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
        expect_label(label);
    }
    // One read is enough here, because the loop has already waited for "radio=100" from its last
    // step.
    auto state = ui_verb("state", {id_text(ids::kRadioA)});
    ASSERT_EQ(state.exit_code, 0) << state.err;
    EXPECT_EQ(field(state.out, "kind"), "RadioButton");
    EXPECT_EQ(field(state.out, "checked"), "1");
}

TEST_F(KelvoSimUi, SelectPicksALineByIndexOrByText) {
    struct Case {
        int control;
        std::string value;
        std::string selection;
    } cases[] = {
        {ids::kList, "2", "2"},     {ids::kList, "second", "1"}, {ids::kList, "Third \u00B0C", "2"},
        {ids::kCombo, "Beta", "1"}, {ids::kCombo, "ga", "2"},    {ids::kCombo, "0", "0"},
    };
    for (const auto& c : cases) {
        auto r = ui_verb("select", {id_text(c.control), c.value});
        ASSERT_EQ(r.exit_code, 0) << c.value << ": " << r.err;
        // The selection may change only after `select` has returned, so the state is polled. The
        // check after it is still needed, because until() also returns when its time has run out.
        auto state =
            until({"ui", "state", window_.id, id_text(c.control)},
                  [&](const RunResult& s) { return field(s.out, "selection") == c.selection; });
        EXPECT_EQ(field(state.out, "selection"), c.selection) << c.value;
    }
    // A combo box shows its chosen line.
    EXPECT_EQ(ui_verb("text", {id_text(ids::kCombo)}).out, "Alpha\n");
}

TEST_F(KelvoSimUi, AComboShowsItsSelectedLineWhoeverChoseIt) {
    const std::string combo = id_text(ids::kCombo);
    EXPECT_EQ(ui_verb("text", {combo}).out, "\n") << "nothing chosen yet";
    struct Step {
        std::vector<std::string> args;
        std::string label;  // what the child's handler says, when it runs one
        std::string shown;
    } steps[] = {
        {{"command", id_text(ids::kPickGamma)}, "picked 1", "Gamma"},
        {{"select", combo, "Beta"}, "", "Beta"},
        {{"command", id_text(ids::kPickGamma)}, "picked 2", "Gamma"},
    };
    for (const auto& s : steps) {
        std::vector<std::string> rest(s.args.begin() + 1, s.args.end());
        ASSERT_EQ(ui_verb(s.args[0], rest).exit_code, 0) << s.args[0];
        if (!s.label.empty()) expect_label(s.label);
        auto waited = sim({"ui", "wait", window_.id, combo, s.shown, "--timeout", "20"});
        EXPECT_EQ(waited.exit_code, 0) << s.args[0] << ": " << waited.out << waited.err;
        EXPECT_EQ(ui_verb("text", {combo}).out, s.shown + "\n") << s.args[0];
        EXPECT_EQ(field(ui_verb("state", {combo}).out, "text"), s.shown) << s.args[0];
    }
}

TEST_F(KelvoSimUi, MinimizeAndRestoreChangeTheWindowsState) {
    ASSERT_EQ(ui_verb("minimize").exit_code, 0);
    auto minimized = until({"ui", "state", window_.id},
                           [](const RunResult& r) { return field(r.out, "minimized") == "1"; });
    EXPECT_EQ(field(minimized.out, "minimized"), "1");
    // Calls the library from the test's own process instead of running the tool, so the minimized
    // flag is seen to be visible outside the child. The size check guards the access to listed[0].
    auto listed = ui::list_windows();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].minimized);

    ASSERT_EQ(ui_verb("restore").exit_code, 0);
    auto restored = until({"ui", "state", window_.id},
                          [](const RunResult& r) { return field(r.out, "minimized") == "0"; });
    EXPECT_EQ(field(restored.out, "minimized"), "0");
    EXPECT_EQ(field(restored.out, "title"), kTitleUtf8);
}

TEST_F(KelvoSimUi, CommandRunsItsHandlerAndExitEndsTheProcess) {
    ASSERT_EQ(ui_verb("command", {id_text(ids::kMenuCommand)}).exit_code, 0);
    expect_label("command 31");
    ASSERT_EQ(ui_verb("command", {id_text(ids::kExit)}).exit_code, 0);
    // The exit has to be complete before the listing below, or the window could still be there.
    // With no windows left, `ui list` prints nothing and still succeeds.
    EXPECT_EQ(child_.wait_exit(), ids::kExit);
    auto list = sim({"ui", "list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(list.out, "");
}

TEST_F(KelvoSimUi, BoxPrintsAndAnswersTheOpenBox) {
    auto none = sim({"ui", "box"});
    EXPECT_NE(none.exit_code, 0);
    EXPECT_NE(none.err.find("no message box is open"), std::string::npos) << none.err;

    ASSERT_EQ(ui_verb("click", {id_text(ids::kAsk)}).exit_code, 0);
    const std::string shown =
        "Ui Test \u00AE Question\nSave the results of Ui Test \u00B0 Window?\n"
        "They are not saved yet.\n[Yes] [No]\n";
    // The click returns while the box is still open, so it says nothing about whether the box has
    // appeared yet. The timeout lets `ui box` wait for it.
    auto box = sim({"ui", "box", "--timeout", "20"});
    ASSERT_EQ(box.exit_code, 0) << box.err;
    EXPECT_EQ(box.out, shown);

    // An answer that names no button of the box is refused and leaves the box as it was, so the
    // valid answer below can still be given.
    auto wrong = sim({"ui", "box", "--answer", "Cancel"});
    EXPECT_NE(wrong.exit_code, 0);
    EXPECT_NE(wrong.err.find("the box has no Cancel button (it has Yes, No)"), std::string::npos)
        << wrong.err;
    EXPECT_EQ(ui_verb("text", {kLabel}).out, "ready\n");  // still open

    // The button's name matches regardless of case: "no" presses No. Answering prints the box as
    // well, so a script learns what it answered from the same call.
    auto answered = sim({"ui", "box", "--answer", "no"});
    EXPECT_EQ(answered.exit_code, 0) << answered.err;
    EXPECT_EQ(answered.out, shown);
    expect_label("answer=No");
    EXPECT_NE(sim({"ui", "box"}).exit_code, 0);
}

TEST_F(KelvoSimUi, TheGuiKeepsRunningWhileABoxIsOpen) {
    ASSERT_EQ(ui_verb("click", {id_text(ids::kAsk)}).exit_code, 0);
    ASSERT_EQ(sim({"ui", "box", "--timeout", "20"}).exit_code, 0);
    // The Ask handler is still waiting for its answer at this point, yet the click on Go is
    // handled. The label shows "clicked 1" first and "answer=Yes" only once the box is closed.
    ASSERT_EQ(ui_verb("click", {id_text(ids::kGo)}).exit_code, 0);
    expect_label("clicked 1");
    ASSERT_EQ(sim({"ui", "box", "--answer", "Yes"}).exit_code, 0);
    expect_label("answer=Yes");
}

TEST_F(KelvoSimUi, MistakesGiveAReasonAndAFailingStatus) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"text", "99"}, "no control 99"},
        {{"text", "label"}, "CONTROL must be a control id"},
        {{"items", kLabel}, "control 10 is not a list"},
        {{"click", id_text(ids::kNever)}, "control 20 is disabled"},
        {{"click", kLabel}, "control 10 is not a button"},
        {{"check", id_text(ids::kLoud), "2"}, "the check state must be 0 or 1"},
        {{"check", id_text(ids::kGo), "1"}, "control 11 is not a check box or radio button"},
        {{"set", kLabel, "x"}, "control 10 is not an edit"},
        {{"set", id_text(ids::kDigits), "12a"}, "control 21 takes digits only"},
        {{"select", id_text(ids::kList), "Fourth"}, "list 17 has no line \"Fourth\""},
        {{"select", id_text(ids::kList), "7"}, "list 17 has no line \"7\""},
        {{"select", kLabel, "0"}, "control 10 is not a list"},
        {{"wait", "99", "x"}, "no control 99"},
        {{"set", id_text(ids::kEdit), "\u4E2D"},
         "VALUE cannot be written in the system's code page"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rest(c.args.begin() + 1, c.args.end());
        auto r = ui_verb(c.args[0], rest);
        EXPECT_NE(r.exit_code, 0) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args[0] << ": " << r.err;
    }
    expect_label("ready");  // nothing of it reached a handler
}

// The child's front-end is the headless one: it draws nothing, so there is no picture to save,
// of its window or of its box, and no file is left behind.
TEST_F(KelvoSimUi, AProcessWithoutWindowsOnScreenHasNoPictures) {
    auto dir = kelvo_test::make_temp_dir("kelvo-ui-picture");
    auto png = (dir / "window.png").string();
    auto window = ui_verb("screenshot", {png});
    EXPECT_NE(window.exit_code, 0);
    EXPECT_NE(window.err.find("no picture of window " + std::to_string(window_.serial) +
                              ": the process's front-end draws no windows"),
              std::string::npos)
        << window.err;
    // The word "box" stands where a window's id would. With no box open, the error is the same as
    // that of `ui box`.
    EXPECT_NE(sim({"ui", "screenshot", "box", png}).err.find("no message box is open"),
              std::string::npos);

    ASSERT_EQ(ui_verb("click", {id_text(ids::kAsk)}).exit_code, 0);
    ASSERT_EQ(sim({"ui", "box", "--timeout", "20"}).exit_code, 0);
    auto box = sim({"ui", "screenshot", "box", png});
    EXPECT_NE(box.exit_code, 0);
    EXPECT_NE(box.err.find("the process's front-end draws no windows"), std::string::npos)
        << box.err;
    EXPECT_FALSE(std::filesystem::exists(png));
    // The picture request leaves the box open and answerable, and the answer lets the waiting
    // handler finish.
    ASSERT_EQ(sim({"ui", "box", "--answer", "Yes"}).exit_code, 0);
    expect_label("answer=Yes");

    auto nowhere = ui_verb("screenshot", {(dir / "missing" / "window.png").string()});
    EXPECT_NE(nowhere.exit_code, 0);
    EXPECT_NE(nowhere.err.find("no directory " + (dir / "missing").string()), std::string::npos)
        << nowhere.err;
    // The server takes no path that depends on its own directory.
    auto relative = ui::protocol::call(
        window_.pid, {"screenshot", std::to_string(window_.serial), "window.png"});
    // Having a reply and being granted the request are separate things: the server must have
    // answered, with `ok` false and its reason in the first field.
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->ok);
    EXPECT_NE(relative->fields.at(0).find("must be absolute"), std::string::npos)
        << relative->fields.at(0);
    std::filesystem::remove_all(dir);
}

TEST_F(KelvoSimUi, AKilledProcessLeavesNoWindowBehind) {
    ASSERT_EQ(sim({"ui", "list"}).out.empty(), false);
    child_.kill_and_reap();
    // The child was given no command to close its window, so the listing has to leave out windows
    // whose process is gone.
    auto r = sim({"ui", "list"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    auto text = sim({"ui", "text", window_.id, kLabel});
    EXPECT_NE(text.exit_code, 0);
    EXPECT_NE(text.err.find("no window matches"), std::string::npos) << text.err;
}

TEST_F(KelvoSimUiMachine, TheOldestBoxOfAnyProcessComesFirst) {
    UiChild first({"First Window", true, false}), second({"Second Window", true, false});
    auto a = first.wait_for_window(), b = second.wait_for_window();
    ASSERT_TRUE(a && b);
    // The first box is confirmed open before the second is asked for, which settles which of the
    // two is older.
    ASSERT_EQ(sim({"ui", "click", a->id, id_text(ids::kAsk)}).exit_code, 0);
    auto one = sim({"ui", "box", "--timeout", "20"});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    ASSERT_NE(one.out.find("First Window"), std::string::npos) << one.out;
    ASSERT_EQ(sim({"ui", "click", b->id, id_text(ids::kAsk)}).exit_code, 0);
    auto open_in_second = [&] {
        // `ui box` shows the oldest box and so cannot tell whether the second has opened. The
        // second process is asked directly; no reply, a refusal and an empty list of boxes all
        // count as not yet.
        auto reply = ui::protocol::call(b->pid, {"boxes"});
        return reply && reply->ok && !reply->rows.empty();
    };
    ASSERT_TRUE(kelvo_test::Until(open_in_second, 20000)) << "the second box never opened";

    // Different answers, Yes for the first and No for the second, show in each window's label that
    // the answer reached the right process.
    auto older = sim({"ui", "box", "--answer", "Yes"});
    EXPECT_EQ(older.exit_code, 0) << older.err;
    EXPECT_NE(older.out.find("First Window"), std::string::npos) << older.out;
    EXPECT_EQ(sim({"ui", "wait", a->id, kLabel, "answer=Yes", "--timeout", "20"}).exit_code, 0);

    auto newer = sim({"ui", "box", "--timeout", "20", "--answer", "No"});
    EXPECT_EQ(newer.exit_code, 0) << newer.err;
    EXPECT_NE(newer.out.find("Second Window"), std::string::npos) << newer.out;
    EXPECT_EQ(sim({"ui", "wait", b->id, kLabel, "answer=No", "--timeout", "20"}).exit_code, 0);
}

TEST_F(KelvoSimUiMachine, AProcessWithoutAServerDoesNotAnswer) {
    // The second value is false here and true for the children that answer verbs. This window can
    // still be listed, but reading a control needs the process to reply. The error therefore names
    // the process and the window instead of claiming that nothing matches.
    UiChild child({"Deaf Window", false, false});
    auto w = child.wait_for_window();
    ASSERT_TRUE(w);
    auto list = sim({"ui", "list"});
    EXPECT_NE(list.out.find("\tDeaf Window\n"), std::string::npos) << list.out;
    auto r = sim({"ui", "text", "Deaf Window", kLabel});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("the process " + std::to_string(child.pid()) + " of window " + w->id +
                         " does not answer"),
              std::string::npos)
        << r.err;
}

TEST(KelvoSimUiWithoutMachine, VerbsNeedABootedMachine) {
    // Passing false leaves the directory without a booted machine. This is a plain TEST because
    // the fixtures bring a machine of their own.
    kelvo_test::TempMachine unbooted(false);
    std::string command =
        shell_quote(KELVO_SIM_PATH) + " ui list --machine " + shell_quote(unbooted.dir().string());
    auto r = kelvo_test::run_command(command);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("no machine in"), std::string::npos) << r.err;
}

}  // namespace
