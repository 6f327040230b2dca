// The machine-wide window registry, the ui server's protocol, open message boxes, and
// restore-and-retitle across processes.
#include "platform/ui/window_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/ui/dialog.h"
#include "platform/ui/front_end.h"
#include "platform/ui/headless.h"
#include "platform/ui/open_boxes.h"
#include "posix/atomic_file.h"
#include "support/temp_machine.h"
#include "support/ui_child.h"
#include "support/until.h"
#include "ui/ui_protocol.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace protocol = platform::ui::protocol;

// Checks how a process makes its windows known to others and lets them act on those windows.
// Showing a dialog puts a record file in the machine's windows directory; list_windows reads the
// records back and drops those whose process has ended. protocol::call sends a request to the ui
// server of a process: reads are answered at once, while actions are posted and run only when the
// front-end is pumped. Open message boxes are kept in a separate list within the process. Tests
// that depend on a child process poll, with kPatience as the limit.
constexpr auto kPatience = std::chrono::seconds(20);

ui::DialogTemplate small_template(int id, const std::string& caption) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    // Control 5 with the text "label" is what the server tests read and change.
    t.controls = {{5, ui::ControlKind::Static, "label", 0, 0, 0, 50, 10, 0}};
    return t;
}

std::uint32_t self() {
    return static_cast<std::uint32_t>(::getpid());
}

std::vector<ui::WindowInfo> own_windows() {
    auto all = ui::list_windows();
    // Windows of child processes on the same machine are left out, so the counts in the tests
    // cover only the dialogs they show themselves.
    std::erase_if(all, [](const ui::WindowInfo& w) { return w.pid != self(); });
    return all;
}

std::vector<std::string> titles(const std::vector<ui::WindowInfo>& windows) {
    std::vector<std::string> out;
    for (const auto& w : windows) out.push_back(w.title);
    return out;
}

// Polls `done` with generous patience; true once it holds.
bool eventually(const std::function<bool()>& done) {
    // Until takes milliseconds, so the 20 seconds become 20000.
    return kelvo_test::Until(
        done, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count());
}

std::optional<ui::WindowInfo> listed(std::uint32_t pid) {
    // Each call lists afresh, which also clears out the records of ended processes. With several
    // windows of one pid, the oldest is returned.
    for (const auto& w : ui::list_windows())
        if (w.pid == pid) return w;
    return std::nullopt;
}

using WindowRegistry = kelvo_test::MachineTest;

TEST_F(WindowRegistry, AShownDialogIsListedUntilHiddenOrDestroyed) {
    {
        ui::Dialog dialog(small_template(102, "Main"));
        // Constructing a dialog publishes nothing; it can be listed or found by serial only once
        // shown.
        EXPECT_TRUE(own_windows().empty());
        EXPECT_EQ(ui::find_local_dialog(dialog.serial()), nullptr);

        dialog.show_window(ui::ShowCommand::Show);
        auto windows = own_windows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].id, std::to_string(self()) + "-" + std::to_string(dialog.serial()));
        EXPECT_EQ(windows[0].pid, self());
        EXPECT_EQ(windows[0].serial, dialog.serial());
        EXPECT_EQ(windows[0].template_id, 102);
        EXPECT_EQ(windows[0].title, "Main");
        EXPECT_FALSE(windows[0].minimized);
        EXPECT_EQ(ui::find_local_dialog(dialog.serial()), &dialog);

        // Hiding withdraws the window from both lookups although the dialog object lives on.
        dialog.show_window(ui::ShowCommand::Hide);
        EXPECT_TRUE(own_windows().empty());
        EXPECT_EQ(ui::find_local_dialog(dialog.serial()), nullptr);

        // Shown once more so that the destructor has a window to withdraw at the end of the block.
        dialog.show_window(ui::ShowCommand::Show);
        EXPECT_EQ(own_windows().size(), 1u);
    }
    EXPECT_TRUE(own_windows().empty());
    // The listing could merely skip a leftover record, so the directory itself must be empty too.
    EXPECT_TRUE(fs::is_empty(protocol::windows_dir(machine_.dir())));
}

TEST_F(WindowRegistry, TitlesKeepEverySystemByte) {
    std::string every_byte;
    // Built byte by byte because the string starts with a NUL, at which a plain literal would end.
    // It also holds the newline, tab and percent sign that a text record must escape.
    for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
    const std::string cases[] = {
        "Orvan\xAE Kelvo",
        "KELVO: CPU0 50\xB0"
        "C",
        "two\r\nlines\tand a tab %41",
        every_byte,
        "",
    };
    ui::Dialog dialog(small_template(7, "first"));
    dialog.show_window(ui::ShowCommand::Show);
    for (const auto& title : cases) {
        // The dialog is already shown, so each new title replaces its published record, and there
        // is still one window.
        dialog.set_title(title);
        auto windows = own_windows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].title, title);
    }
}

TEST_F(WindowRegistry, MinimisingRestoringAndRetitlingAreRepublished) {
    ui::Dialog dialog(small_template(102, "Main"));
    dialog.show_window(ui::ShowCommand::Show);
    dialog.show_window(ui::ShowCommand::Minimize);
    ASSERT_EQ(own_windows().size(), 1u);
    EXPECT_TRUE(own_windows()[0].minimized);
    // Retitling rewrites the record and must carry the minimized state over.
    dialog.set_title("KELVO: 51\xB0");
    EXPECT_EQ(own_windows()[0].title, "KELVO: 51\xB0");
    EXPECT_TRUE(own_windows()[0].minimized);
    dialog.show_window(ui::ShowCommand::Restore);
    EXPECT_FALSE(own_windows()[0].minimized);
}

TEST_F(WindowRegistry, WindowsAreListedOldestFirst) {
    ui::Dialog a(small_template(1, "a")), b(small_template(2, "b")), c(small_template(3, "c"));
    // Shown in another order than constructed: the place in the list comes from the first showing,
    // not from the serial.
    b.show_window(ui::ShowCommand::Show);
    c.show_window(ui::ShowCommand::Show);
    a.show_window(ui::ShowCommand::Show);
    EXPECT_EQ(titles(own_windows()), (std::vector<std::string>{"b", "c", "a"}));
    b.set_title("b2");  // a change keeps the window's place
    b.show_window(ui::ShowCommand::Minimize);
    EXPECT_EQ(titles(own_windows()), (std::vector<std::string>{"b2", "c", "a"}));
    c.show_window(ui::ShowCommand::Hide);  // shown again, it comes last
    c.show_window(ui::ShowCommand::Show);
    EXPECT_EQ(titles(own_windows()), (std::vector<std::string>{"b2", "a", "c"}));
}

TEST_F(WindowRegistry, WindowsOfAnEndedProcessAreDroppedWithTheirFiles) {
    pid_t child = ::fork();
    if (child == 0) {
        ui::Dialog dialog(small_template(102, "left behind"));
        dialog.show_window(ui::ShowCommand::Show);
        ::_exit(0);  // ends without withdrawing its window
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // The child has to be reaped first, as a process that has ended but was not waited for still
    // holds its pid.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    auto dir = protocol::windows_dir(machine_.dir());
    auto files_of_child = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            n += entry.path().filename().string().starts_with(std::to_string(child) + "-");
        return n;
    };
    // Checked before any listing, since the next call to list_windows is what removes the file.
    ASSERT_EQ(files_of_child(), 1);
    EXPECT_FALSE(listed(static_cast<std::uint32_t>(child)));
    EXPECT_EQ(files_of_child(), 0);
}

TEST_F(WindowRegistry, AReusedPidIsToldApartByItsStartTime) {
    ui::Dialog dialog(small_template(102, "mine"));
    dialog.show_window(ui::ShowCommand::Show);
    auto dir = protocol::windows_dir(machine_.dir());
    // A record's file is named like the window's id, pid and serial joined by a dash.
    auto own = dir / (std::to_string(self()) + "-" + std::to_string(dialog.serial()));
    std::string bytes;
    ASSERT_TRUE(platform::posix::read_file(own, bytes));
    auto record = protocol::decode_window_record(bytes);
    ASSERT_TRUE(record);

    // A window of an earlier process that had this process's pid.
    record->start_time += 1;
    // The new serial agrees with the file name below, and the process with this pid is alive, so
    // only the start time tells that the record is stale.
    record->info.serial = 999999;
    record->info.title = "earlier";
    auto stale = dir / (std::to_string(self()) + "-999999");
    ASSERT_TRUE(
        platform::posix::write_file_atomically(stale, protocol::encode_window_record(*record)));

    EXPECT_EQ(titles(own_windows()), std::vector<std::string>{"mine"});
    EXPECT_FALSE(fs::exists(stale));
    // The cleanup must go by the start time and not by the pid, or it would take this process's
    // own record along.
    EXPECT_TRUE(fs::exists(own));
}

TEST(WindowRecords, RoundTripAndRefuseDamage) {
    protocol::WindowRecord record;
    // The id stays empty because decoding builds it from pid and serial, here "4321-17". The title
    // is given with its length of 9, since it contains a NUL that would otherwise cut it short.
    record.info = {"", 4321, 17, 102, std::string("Orvan\xAE\n\0x", 9), true};
    record.start_time = 987654321;
    // Larger than 32 bits can hold, so a narrower field on the way would show.
    record.sequence = 123456789012345;
    std::string bytes = protocol::encode_window_record(record);
    auto back = protocol::decode_window_record(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->info.id, "4321-17");
    EXPECT_EQ(back->info.pid, 4321u);
    EXPECT_EQ(back->info.serial, 17u);
    EXPECT_EQ(back->info.template_id, 102);
    EXPECT_EQ(back->info.title, record.info.title);
    EXPECT_TRUE(back->info.minimized);
    EXPECT_EQ(back->start_time, record.start_time);
    EXPECT_EQ(back->sequence, record.sequence);

    auto without = [&](const std::string& key) {
        // Searching with the newline in front and the space behind matches a whole key at the
        // start of a line. The cut runs from that newline up to the next, so "a\\npid 4321\\nb"
        // becomes "a\\nb".
        auto at = bytes.find("\n" + key + " ");
        auto end = bytes.find('\n', at + 1);
        return bytes.substr(0, at) + bytes.substr(end);
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = bytes;
        // Replaces the first occurrence only. The text must be present, as replace throws when
        // find returns npos.
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::string damaged[] = {
        "",
        without("pid"),
        without("start"),
        without("serial"),
        without("title"),
        replaced("pid 4321", "pid 43x1"),
        replaced("minimized 1", "minimized 2"),
        replaced("kelvo-window 1", "kelvo-window 9"),
        bytes.substr(0, bytes.size() - 4) + "zz\n",
    };
    for (const auto& d : damaged) EXPECT_FALSE(protocol::decode_window_record(d)) << d;
}

TEST(UiProtocol, FieldsCarryEveryByteOnOneLine) {
    std::string every_byte;
    for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
    // Empty fields stand at the front, in the middle and at the end, where a careless split would
    // lose them.
    const std::vector<std::string> fields{"", "text", every_byte, "", "50%\tof\r\n", ""};
    std::string line = protocol::join_line(fields);
    ASSERT_FALSE(line.empty());
    // The only newline is the one that ends the line, so a reader can take a message up to the
    // first newline.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // Six fields need five separators; the tabs inside the data must have been escaped, or there
    // would be more.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), static_cast<long>(fields.size() - 1));
    // split_line wants the line without its newline, and refuses a raw one.
    auto back = protocol::split_line(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, fields);
}

TEST(UiProtocol, MalformedFieldsAreRefused) {
    // An escape needs two hex digits after the percent sign, and a raw carriage return or newline
    // may not appear in a field.
    for (const char* line : {"%", "%4", "a%G0", "ok\t%0", "raw\rbyte", "raw\nbyte"})
        EXPECT_FALSE(protocol::split_line(line)) << line;
    EXPECT_EQ(protocol::split_line("%41%2b"), std::vector<std::string>{"A+"});
}

TEST(UiProtocol, RepliesAreAHeadAndTheirRows) {
    protocol::Reply reply = protocol::ok_reply({"a b"});
    reply.rows = {{"one"}, {"two", ""}};
    // The head carries the status, the number of rows and then its fields; each row follows on a
    // line of its own. The tab after "two" keeps that row's empty second field.
    EXPECT_EQ(protocol::encode_reply(reply), "ok\t2\ta b\none\ntwo\t\n");
    EXPECT_EQ(protocol::encode_reply(protocol::error_reply("no control 9")),
              "error\t0\tno control 9\n");
}

using UiServer = kelvo_test::MachineTest;

TEST_F(UiServer, StartsOnceAnswersAndStops) {
    ASSERT_TRUE(ui::start_ui_server());
    // A second start reports success and leaves the running server as it is.
    EXPECT_TRUE(ui::start_ui_server());  // already serving
    auto pids = protocol::serving_processes();
    EXPECT_NE(std::find(pids.begin(), pids.end(), self()), pids.end());
    auto ping = protocol::call(self(), {"ping"});
    ASSERT_TRUE(ping);
    EXPECT_TRUE(ping->ok);
    EXPECT_EQ(ping->fields, std::vector<std::string>{std::to_string(self())});
    // An unknown request still gets a reply, one that is not ok. An empty result from call, as
    // after the stop below, means that nobody answered.
    auto unknown = protocol::call(self(), {"dance"});
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->ok);
    EXPECT_EQ(unknown->fields, std::vector<std::string>{"unknown request dance"});

    ui::stop_ui_server();
    // With the server stopped no reply can come, so the wait is cut to one second.
    EXPECT_FALSE(protocol::call(self(), {"ping"}, 1000));
    pids = protocol::serving_processes();
    EXPECT_EQ(std::find(pids.begin(), pids.end(), self()), pids.end());
    ASSERT_TRUE(ui::start_ui_server());  // and again
    EXPECT_TRUE(protocol::call(self(), {"ping"}));
    ui::stop_ui_server();
}

TEST_F(UiServer, ReadsAnswerFromTheModelAndActionsRunOnTheGuiThread) {
    ui::HeadlessFrontEnd front_end;
    ui::set_front_end(&front_end);
    ASSERT_TRUE(ui::start_ui_server());
    ui::Dialog dialog(small_template(9, "served"));
    // Atomic because the handler would run on the server's thread if the posting failed to work.
    std::atomic<bool> on_gui_thread{false};
    auto gui = std::this_thread::get_id();
    dialog.route(ui::MessageKind::Command, 77, [&](const ui::Message&) {
        on_gui_thread = std::this_thread::get_id() == gui;
        dialog.set_text(5, "commanded");
    });
    front_end.show_modeless(dialog);
    auto serial = std::to_string(dialog.serial());

    // The server answers this from its own thread: the GUI thread is waiting inside the call and
    // pumps nothing.
    auto text = protocol::call(self(), {"text", serial, "5"});
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fields, std::vector<std::string>{"label"});
    auto command = protocol::call(self(), {"command", serial, "77"});
    ASSERT_TRUE(command);
    // The reply confirms only that the command was accepted. Had the server waited for the
    // handler, this call would block, since the same thread has to pump it.
    EXPECT_TRUE(command->ok);
    EXPECT_EQ(dialog.text(5), "label");  // posted, not run by the server
    // Pumping runs the posted command on this thread, which is the one that counts as the GUI
    // thread.
    EXPECT_TRUE(front_end.pump_until([&] { return dialog.text(5) == "commanded"; }, 20000));
    EXPECT_TRUE(on_gui_thread);

    front_end.destroy_modeless(dialog);
    // The server is still up, so a serial it no longer knows brings a refusal and not silence.
    auto gone = protocol::call(self(), {"text", serial, "5"});
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->ok);
    ui::stop_ui_server();
    // The front-end is a local object, so the global pointer to it must be cleared before the test
    // returns.
    ui::set_front_end(nullptr);
}

TEST_F(UiServer, RestoreAndRetitleOfAWindowOfThisProcess) {
    ui::HeadlessFrontEnd front_end;
    ui::set_front_end(&front_end);
    ui::Dialog dialog(small_template(102, "KELVO: 48\xB0"));
    front_end.show_modeless(dialog);
    dialog.show_window(ui::ShowCommand::Minimize);
    auto windows = own_windows();
    ASSERT_EQ(windows.size(), 1u);
    // The test starts no ui server, so a window of the calling process can be handled without one.
    // The change itself is seen only after pumping.
    EXPECT_TRUE(ui::restore_and_retitle(windows[0], "Orvan\xAE Kelvo"));
    EXPECT_TRUE(front_end.pump_until([&] { return dialog.title() == "Orvan\xAE Kelvo"; }, 20000));
    EXPECT_FALSE(dialog.minimized());
    // Restoring also asks for the foreground, and does so exactly once.
    EXPECT_EQ(dialog.foreground_requests(), 1u);
    front_end.destroy_modeless(dialog);
    ui::set_front_end(nullptr);
}

TEST_F(UiServer, NeitherHoldsUpNorBreaksTheExitOfItsProcess) {
    pid_t child = ::fork();
    if (child == 0) {
        ui::DialogTemplate t = small_template(8, "busy");
        t.controls.push_back({6, ui::ControlKind::ListBox, "", 0, 0, 0, 50, 50, 0});
        auto* dialog = new ui::Dialog(t);  // still alive while the process exits
        // 5000 lines make a long reply, so that the exit is likely to fall into the middle of one.
        for (int i = 0; i < 5000; ++i) dialog->add_string(6, "line " + std::to_string(i));
        // Code 90 sets a server that did not start apart from the expected 7. Starting it before
        // the window is shown means that a parent that sees the window can already call.
        if (!ui::start_ui_server()) ::_exit(90);
        dialog->show_window(ui::ShowCommand::Show);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Unlike _exit, std::exit runs the static destructors, which is where a server thread
        // still at work could do harm.
        std::exit(7);  // static destruction while requests are being served
    }
    ASSERT_GT(child, 0);
    int status = 0;
    pid_t done = 0;
    // Asks for the long list again and again until the child has ended by itself.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended, so done
    // stays 0 only when the deadline passes.
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        if (auto w = listed(static_cast<std::uint32_t>(child)))
            protocol::call(w->pid, {"items", std::to_string(w->serial), "6"}, 1000);
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child did not end";
    }
    // A crash during the exit ends the child by a signal; an orderly end must also keep the code 7
    // given to std::exit.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

using WindowRegistryAcrossProcesses = kelvo_test::MachineTest;

TEST_F(WindowRegistryAcrossProcesses, RestoreAndRetitleReachesTheOwningProcess) {
    kelvo_test::UiChild child(
        {"KELVO: 50\xB0"
         "C",
         true, true});
    auto window = child.wait_for_window();
    ASSERT_TRUE(window);
    // The window may be listed before it is minimized, and the test needs the minimized state to
    // prove the restore.
    ASSERT_TRUE(eventually([&] { return listed(window->pid) && listed(window->pid)->minimized; }));

    EXPECT_TRUE(ui::restore_and_retitle(*window, "Orvan\xAE Kelvo"));
    // The owner applies the change in its own time, so the registry is polled until title and
    // state have both changed.
    EXPECT_TRUE(eventually([&] {
        auto now = listed(window->pid);
        return now && now->title == "Orvan\xAE Kelvo" && !now->minimized;
    }));
    auto state = protocol::call(window->pid, {"state", std::to_string(window->serial)});
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->ok);
    EXPECT_EQ(state->fields.at(4), "1");  // brought to the foreground once
}

TEST_F(WindowRegistryAcrossProcesses, RestoreAndRetitleFailsWhenTheOwnerDoesNotAnswer) {
    kelvo_test::UiChild child({"silent", false, true});
    auto window = child.wait_for_window();
    ASSERT_TRUE(window);
    EXPECT_FALSE(ui::restore_and_retitle(*window, "never"));
    // The caller does not touch the record itself: when the owner stays silent, the window remains
    // listed under its old title.
    auto now = listed(window->pid);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->title, "silent");
}

TEST_F(WindowRegistryAcrossProcesses, AKilledProcessesWindowsDisappear) {
    kelvo_test::UiChild child;
    auto window = child.wait_for_window();
    ASSERT_TRUE(window);
    // Listed while alive, so that its absence after the kill means something.
    ASSERT_TRUE(listed(window->pid));
    child.kill_and_reap();
    EXPECT_FALSE(listed(window->pid));
    EXPECT_FALSE(protocol::call(window->pid, {"ping"}, 1000));
}

TEST(OpenBoxes, RegisteredBoxesAreListedOldestFirstUntilClosed) {
    // The list of boxes belongs to the process, so these tests need no machine. It is also shared
    // between them: each must close what it registers, or the next one finds too many.
    auto first = ui::register_open_box({false, "one", "first", ui::Buttons::Ok, ui::Icon::None},
                                       [](ui::Answer) {});
    auto second = ui::register_open_box(
        {true, "two", "second", ui::Buttons::YesNo, ui::Icon::Question}, [](ui::Answer) {});
    // Identifiers grow with each registration.
    EXPECT_LT(first, second);
    auto boxes = ui::open_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].id, first);
    EXPECT_EQ(boxes[0].request.text, "first");
    EXPECT_EQ(boxes[1].request.caption, "two");
    EXPECT_EQ(boxes[1].request.buttons, ui::Buttons::YesNo);
    ui::unregister_open_box(first);
    ASSERT_EQ(ui::open_boxes().size(), 1u);
    EXPECT_EQ(ui::open_boxes()[0].id, second);
    ui::unregister_open_box(second);
    EXPECT_TRUE(ui::open_boxes().empty());
}

TEST(OpenBoxes, AnAnswerClosesTheBoxOnce) {
    std::vector<ui::Answer> heard;
    auto id = ui::register_open_box({false, "c", "t", ui::Buttons::YesNoCancel, ui::Icon::None},
                                    [&](ui::Answer a) { heard.push_back(a); });
    // A refused answer changes nothing: the handler is not called and the box stays open for a
    // valid one.
    EXPECT_FALSE(ui::answer_open_box(id, ui::Answer::Ok));  // not one of its buttons
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(ui::open_boxes().size(), 1u);
    EXPECT_TRUE(ui::answer_open_box(id, ui::Answer::No));
    // Yes is one of its buttons, but the box closed with the first answer, so the handler hears No
    // and nothing more.
    EXPECT_FALSE(ui::answer_open_box(id, ui::Answer::Yes));
    EXPECT_EQ(heard, std::vector<ui::Answer>{ui::Answer::No});
    EXPECT_TRUE(ui::open_boxes().empty());
    ui::unregister_open_box(id);  // the front-end closing it later is harmless
    EXPECT_FALSE(ui::answer_open_box(12345, ui::Answer::Ok));
}

// Once nobody answers (the process was asked to end), every box closes with its most cautious
// answer: the open ones at once, a later one as it opens, each said on standard error. Run in a
// child of its own, as nothing of the process answers a box afterwards.
[[noreturn]] void CloseEveryBoxAsNobodyAnswers() {
    std::vector<ui::Answer> heard;
    auto note = [&](ui::Answer a) { heard.push_back(a); };
    ui::register_open_box({false, "c", "overwrite?", ui::Buttons::YesNo, ui::Icon::None}, note);
    ui::register_open_box({false, "c", "stop", ui::Buttons::Ok, ui::Icon::None}, note);
    ui::answer_every_box_cautiously();
    bool open_ones = heard == std::vector<ui::Answer>{ui::Answer::No, ui::Answer::Ok};
    ui::register_open_box({false, "c", "halt?", ui::Buttons::OkCancel, ui::Icon::None}, note);
    bool later_one = heard.size() == 3 && heard.back() == ui::Answer::Cancel;
    std::_Exit(open_ones && later_one && ui::open_boxes().empty() ? 0 : 1);
}

TEST(OpenBoxes, OnceNobodyAnswersEveryBoxClosesWithItsCautiousAnswer) {
    EXPECT_EXIT(CloseEveryBoxAsNobodyAnswers(), ::testing::ExitedWithCode(0),
                "c: overwrite\\? \\[Yes\\] \\[No\\] -> No\n.*c: stop \\[OK\\] -> OK\n.*"
                "c: halt\\? \\[OK\\] \\[Cancel\\] -> Cancel");
}

TEST(OpenBoxes, ButtonsAndTheirNames) {
    using A = ui::Answer;
    const std::pair<ui::Buttons, std::vector<A>> buttons[] = {
        {ui::Buttons::Ok, {A::Ok}},
        {ui::Buttons::OkCancel, {A::Ok, A::Cancel}},
        {ui::Buttons::YesNo, {A::Yes, A::No}},
        {ui::Buttons::YesNoCancel, {A::Yes, A::No, A::Cancel}},
        {ui::Buttons::RetryCancel, {A::Retry, A::Cancel}},
        {ui::Buttons::AbortRetryIgnore, {A::Abort, A::Retry, A::Ignore}},
    };
    // The vectors are compared in order, so the order of the buttons is fixed as well as their
    // set.
    for (const auto& [kind, answers] : buttons) EXPECT_EQ(ui::answers_of(kind), answers);

    const std::pair<A, const char*> names[] = {
        {A::Ok, "OK"},       {A::Cancel, "Cancel"}, {A::Yes, "Yes"},       {A::No, "No"},
        {A::Retry, "Retry"}, {A::Abort, "Abort"},   {A::Ignore, "Ignore"},
    };
    // Each name must lead back to its answer, so the name can be sent as text and parsed again.
    for (const auto& [answer, name] : names) {
        EXPECT_STREQ(ui::answer_name(answer), name);
        EXPECT_EQ(ui::parse_answer(name), answer);
    }
    // Parsing ignores case but takes only the whole name: the empty string, an inner space or an
    // extra character is refused.
    EXPECT_EQ(ui::parse_answer("ok"), A::Ok);
    EXPECT_EQ(ui::parse_answer("cANCEL"), A::Cancel);
    for (const char* bad : {"", "Maybe", "O K", "Yes!"}) EXPECT_FALSE(ui::parse_answer(bad)) << bad;
}

}  // namespace

namespace {

// A signal's thread asks the front-end to run something while the program may be ending.
TEST(FrontEndPost, GoesToTheFrontEndInUseAndToNoneOnceItIsGone) {
    int ran = 0;
    // A refused callable is dropped, not kept for a later front-end, as the final count of 1
    // confirms.
    EXPECT_FALSE(platform::ui::post_to_front_end([&] { ++ran; })) << "no front-end yet";
    {
        platform::ui::HeadlessFrontEnd front_end;
        platform::ui::set_front_end(&front_end);
        // The other thread only posts. The increment runs in pump_until on this thread, after the
        // join, so the plain int needs no lock.
        std::thread signal_thread(
            [&] { EXPECT_TRUE(platform::ui::post_to_front_end([&] { ++ran; })); });
        signal_thread.join();
        EXPECT_TRUE(front_end.pump_until([&] { return ran == 1; }, 1000));
        // Cleared while the front-end still exists, so that a later post finds none instead of a
        // destroyed object.
        platform::ui::set_front_end(nullptr);
    }
    EXPECT_FALSE(platform::ui::post_to_front_end([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

}  // namespace
