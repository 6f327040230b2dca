// A window in a process of its own, for the tests that read and drive windows across
// processes: a forked child installs the headless front-end, starts its ui server and runs a
// small dialog modally on the machine selected in the test. The child never outlives its
// UiChild: it is killed and reaped at the end, and the kernel kills it should the test process
// die first.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/remote.h"
#include "platform/ui/window_registry.h"
#include "support/open_box_handler.h"

namespace kelvo_test {

namespace ui_child {
inline constexpr int kTemplate = 7100;
inline constexpr const char* kTitle = "Ui Test \xB0 Window";  // system text
inline constexpr const char* kBoxCaption = "Ui Test \xAE Question";
// Controls of the child's dialog.
inline constexpr int kLabel = 10;   // says what the handlers saw
inline constexpr int kGo = 11;      // "clicked N"
inline constexpr int kEdit = 12;    // a Command for it would write "edit command"
inline constexpr int kLoud = 13;    // check box: "loud=0|1"
inline constexpr int kRadioA = 14;  // radio buttons: "radio=100" for A checked, ...
inline constexpr int kRadioB = 15;
inline constexpr int kRadioC = 16;
inline constexpr int kList = 17;         // First, Second, Third °C
inline constexpr int kCombo = 18;        // sorted: Alpha, Beta, Gamma
inline constexpr int kAsk = 19;          // a Yes/No box, then "answer=Yes|No"
inline constexpr int kNever = 20;        // disabled
inline constexpr int kDigits = 21;       // an edit taking digits only
inline constexpr int kExit = 30;         // ends the dialog with 30: the child's exit status
inline constexpr int kMenuCommand = 31;  // "command 31"
inline constexpr int kPickGamma = 32;    // the program selects Gamma in the combo: "picked N"
}  // namespace ui_child

struct UiChildOptions {
    std::string title = ui_child::kTitle;  // system text
    bool start_server = true;
    bool start_minimized = false;
};

inline platform::ui::DialogTemplate ui_child_template(const std::string& title) {
    using namespace ui_child;
    using K = platform::ui::ControlKind;
    namespace style = platform::ui::style;
    platform::ui::DialogTemplate t;
    t.id = kTemplate;
    t.caption = title;
    t.cx = 200;
    t.cy = 160;
    t.style = platform::ui::dialog_style::kSystemMenu | platform::ui::dialog_style::kMinimizeBox;
    t.controls = {
        {kLabel, K::Static, "idle", 0, 5, 5, 190, 10, 0},
        {kGo, K::PushButton, "&Go", 0, 5, 20, 40, 14, 0},
        {kEdit, K::Edit, "", 0, 50, 20, 80, 14, 0},
        {kLoud, K::CheckBox, "Loud", 0, 5, 40, 60, 10, 0},
        {kRadioA, K::RadioButton, "A", style::kGroup, 5, 55, 30, 10, 0},
        {kRadioB, K::RadioButton, "B", 0, 40, 55, 30, 10, 0},
        {kRadioC, K::RadioButton, "C", 0, 75, 55, 30, 10, 0},
        {-1, K::GroupBox, "Lists", style::kGroup, 0, 70, 200, 60, 0},
        {kList, K::ListBox, "", style::kVScroll, 5, 80, 80, 40, 0},
        {kCombo, K::DropDownList, "", style::kSorted, 90, 80, 80, 40, 0},
        {kAsk, K::PushButton, "&Ask", 0, 5, 135, 40, 14, 0},
        {kNever, K::PushButton, "Never", style::kDisabled, 50, 135, 40, 14, 0},
        {kDigits, K::Edit, "", style::kNumber, 95, 135, 40, 14, 0},
    };
    return t;
}

class UiChild {
public:
    explicit UiChild(UiChildOptions options = {}) : server_(options.start_server) {
        pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) run(options, parent);
    }
    ~UiChild() { kill_and_reap(); }
    UiChild(const UiChild&) = delete;
    UiChild& operator=(const UiChild&) = delete;

    pid_t pid() const { return pid_; }

    // The child's window, once listed and initialised (its label says "ready"); nullopt when
    // it does not come within `timeout_ms`.
    std::optional<platform::ui::WindowInfo> wait_for_window(std::uint32_t timeout_ms = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            for (const auto& w : platform::ui::list_windows()) {
                if (w.pid != static_cast<std::uint32_t>(pid_)) continue;
                if (!server_) return w;  // nothing to ask
                auto reply = platform::ui::protocol::call(
                    w.pid, {"text", std::to_string(w.serial), std::to_string(ui_child::kLabel)});
                if (reply && reply->ok && reply->fields.at(0) != "idle") return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    // The child's exit status once it has ended by itself; nullopt when it still runs after
    // `timeout_ms` or was killed.
    std::optional<int> wait_exit(std::uint32_t timeout_ms = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (pid_ > 0) {
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return std::nullopt;
            }
            if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    void kill_and_reap() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    // The child's whole life; it never returns into the test.
    [[noreturn]] static void run(const UiChildOptions& options, pid_t parent) {
        using namespace ui_child;
        using platform::ui::Message;
        using platform::ui::MessageKind;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(97);  // the test process is already gone
        platform::ui::HeadlessFrontEnd front_end;
        platform::ui::set_front_end(&front_end);
        OpenBoxHandler boxes(front_end);
        if (options.start_server && !platform::ui::start_ui_server()) ::_exit(98);

        platform::ui::Dialog dialog(ui_child_template(options.title));
        auto& d = dialog;
        auto on = [&](int id, std::function<void()> f) {
            d.route(MessageKind::Command, id, [f = std::move(f)](const Message&) { f(); });
        };
        d.route(MessageKind::InitDialog, -1, [&](const Message&) {
            for (const char* line : {"First", "Second",
                                     "Third \xB0"
                                     "C"})
                d.add_string(kList, line);
            for (const char* line : {"Gamma", "Alpha", "Beta"}) d.add_string(kCombo, line);
            if (options.start_minimized) d.show_window(platform::ui::ShowCommand::Minimize);
            d.set_text(kLabel, "ready");
        });
        int clicks = 0;
        on(kGo, [&] { d.set_text(kLabel, "clicked " + std::to_string(++clicks)); });
        on(kEdit, [&] { d.set_text(kLabel, "edit command"); });
        on(kLoud, [&] { d.set_text(kLabel, "loud=" + std::to_string(d.checked(kLoud))); });
        for (int radio : {kRadioA, kRadioB, kRadioC})
            on(radio, [&] {
                d.set_text(kLabel, "radio=" + std::to_string(d.checked(kRadioA)) +
                                       std::to_string(d.checked(kRadioB)) +
                                       std::to_string(d.checked(kRadioC)));
            });
        on(kAsk, [&] {
            auto answer = platform::ui::message_box(
                {false, kBoxCaption,
                 "Save the results of " + options.title + "?\r\nThey are not saved yet.",
                 platform::ui::Buttons::YesNo, platform::ui::Icon::Question});
            d.set_text(kLabel, std::string("answer=") + platform::ui::answer_name(answer));
        });
        on(kNever, [&] { d.set_text(kLabel, "never"); });
        on(kMenuCommand, [&] { d.set_text(kLabel, "command 31"); });
        int picks = 0;
        on(kPickGamma, [&] {
            d.set_selection(kCombo, 2);
            d.set_text(kLabel, "picked " + std::to_string(++picks));
        });
        on(kExit, [&] { d.end_dialog(kExit); });

        int result = front_end.run_modal(dialog);
        ::_exit(result & 0xFF);  // nothing of the test's process is flushed or destroyed twice
    }

    bool server_ = true;
    pid_t pid_ = -1;
};

}  // namespace kelvo_test
