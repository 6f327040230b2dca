// The requests the ui server answers: reads straight from the thread-safe dialog model, actions
// posted to the GUI thread and answered at once; pictures, which only the GUI thread can draw,
// are waited for.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/ui/dialog.h"
#include "platform/ui/front_end.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/window_registry.h"
#include "ui/ui_protocol.h"
#include "ui/ui_requests.h"

namespace platform::ui {
namespace {

// ---- Requests ------------------------------------------------------------------------------

using protocol::error_reply;
using protocol::ok_reply;
using protocol::Reply;
using Request = std::vector<std::string>;
using Action = std::function<void(Dialog&)>;

// There is no default label, so a compiler can warn when a new kind is not named here; the empty
// string is left for values outside the enumeration.
const char* kind_name(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
            return "PushButton";
        case ControlKind::DefPushButton:
            return "DefPushButton";
        case ControlKind::CheckBox:
            return "CheckBox";
        case ControlKind::RadioButton:
            return "RadioButton";
        case ControlKind::GroupBox:
            return "GroupBox";
        case ControlKind::Static:
            return "Static";
        case ControlKind::StaticBitmap:
            return "StaticBitmap";
        case ControlKind::StaticIcon:
            return "StaticIcon";
        case ControlKind::Edit:
            return "Edit";
        case ControlKind::ListBox:
            return "ListBox";
        case ControlKind::DropDownList:
            return "DropDownList";
        case ControlKind::DropDownCombo:
            return "DropDownCombo";
        case ControlKind::ProgressBar:
            return "ProgressBar";
        case ControlKind::Chart:
            return "Chart";
    }
    return "";
}

const char* icon_name(Icon icon) {
    switch (icon) {
        case Icon::None:
            return "None";
        case Icon::Stop:
            return "Stop";
        case Icon::Question:
            return "Question";
        case Icon::Exclamation:
            return "Exclamation";
        case Icon::Information:
            return "Information";
    }
    return "";
}

bool is_combo(ControlKind kind) {
    return kind == ControlKind::DropDownList || kind == ControlKind::DropDownCombo;
}

// Runs `decide` on the window under the registry's lock. It returns a refusal, or "" and the
// action a user's gesture amounts to, which is then posted to the GUI thread.
using Decide = std::function<std::string(Dialog&, Action&)>;

// An ok reply means that the action was queued, not that it has run. Actions run after `decide`
// has returned, so they must capture ids and values by copy, never the Dialog or ControlState they
// were decided on.
Reply on_window(const std::string& serial_text, const Decide& decide) {
    auto serial = protocol::to_number<std::uint64_t>(serial_text);
    if (!serial) return error_reply("bad window serial " + serial_text);
    std::string refusal;
    Action action;
    if (!protocol::with_local_dialog(*serial, [&](Dialog& d) { refusal = decide(d, action); }))
        return error_reply("no window " + serial_text + " in process " + std::to_string(getpid()));
    if (!refusal.empty()) return error_reply(refusal);
    // Posted only after with_local_dialog has returned: an action may show or retitle the dialog,
    // which is forbidden inside it. An empty action with no refusal still answers ok.
    if (action && !protocol::post_to_dialog(*serial, std::move(action)))
        return error_reply("the process has no front-end to act on its windows");
    return ok_reply();
}

// The same for one control of the window.
using DecideControl = std::function<std::string(Dialog&, const ControlState&, Action&)>;

// r[1] is the window serial and r[2] the control id; handle_request has checked the number of
// fields, so the indexing is in range. A malformed control id is reported before the window is
// even looked for.
Reply on_control(const Request& r, const DecideControl& decide) {
    auto id = protocol::to_number<int>(r[2]);
    if (!id) return error_reply("bad control id " + r[2]);
    return on_window(r[1], [&](Dialog& d, Action& action) -> std::string {
        auto c = d.control(*id);
        if (!c) return "no control " + r[2];
        return decide(d, *c, action);
    });
}

// Reads of the window that fill the reply.
Reply read_window(const std::string& serial_text, const std::function<Reply(Dialog&)>& read) {
    auto serial = protocol::to_number<std::uint64_t>(serial_text);
    if (!serial) return error_reply("bad window serial " + serial_text);
    Reply reply;
    // The reply is built while the dialog cannot be destroyed and holds its own strings, so it can
    // be encoded after the dialog has gone.
    if (!protocol::with_local_dialog(*serial, [&](Dialog& d) { reply = read(d); }))
        return error_reply("no window " + serial_text + " in process " + std::to_string(getpid()));
    return reply;
}

// Takes its arguments from the same places as on_control, but the answer is complete on return:
// nothing is posted.
Reply read_control(const Request& r,
                   const std::function<Reply(Dialog&, const ControlState&)>& read) {
    auto id = protocol::to_number<int>(r[2]);
    if (!id) return error_reply("bad control id " + r[2]);
    return read_window(r[1], [&](Dialog& d) {
        auto c = d.control(*id);
        if (!c) return error_reply("no control " + r[2]);
        return read(d, *c);
    });
}

// What a user can reach: a control that is shown and enabled.
std::string refuse_unreachable(const ControlState& c) {
    // Hidden is tested first, so a control both hidden and disabled is reported as hidden.
    if (!c.visible) return "control " + std::to_string(c.templ.id) + " is hidden";
    if (!c.enabled) return "control " + std::to_string(c.templ.id) + " is disabled";
    return {};
}

// An automatic radio button: checking it unchecks the others of its group (from a control
// starting a group up to the next one).
void check_radio(Dialog& d, int id) {
    const auto& controls = d.templ().controls;
    auto at = static_cast<std::size_t>(
        std::find_if(controls.begin(), controls.end(), [&](auto& c) { return c.id == id; }) -
        controls.begin());
    // An id that is not in the template changes nothing.
    if (at == controls.size()) return;
    // The group is the range [first, last). With controls 10 (group start), 11, 12 and 20 (group
    // start), checking 12 begins at index 2, walks back to 0 and stops at 3: 10 and 11 are
    // unchecked, 20 is untouched. Without a group start before it, the range reaches back to the
    // first control.
    std::size_t first = at, last = at + 1;
    while (first > 0 && !(controls[first].style & style::kGroup)) --first;
    while (last < controls.size() && !(controls[last].style & style::kGroup)) ++last;
    for (std::size_t i = first; i < last; ++i)
        if (controls[i].kind == ControlKind::RadioButton && controls[i].id != id &&
            controls[i].id >= 0)
            d.set_check(controls[i].id, 0);
    // Set last, once the others are cleared, so that the group does not pass through a state with
    // two buttons checked.
    d.set_check(id, 1);
}

// Searches depth first, and the first match wins. An entry with items is a submenu: it is not a
// command itself, only its items can match. The result points into `entries`, so the caller must
// keep that vector alive while using it.
const MenuEntry* find_menu_entry(const std::vector<MenuEntry>& entries, int id) {
    for (const auto& e : entries) {
        if (!e.separator && e.id == id && e.items.empty()) return &e;
        if (const MenuEntry* inner = find_menu_entry(e.items, id)) return inner;
    }
    return nullptr;
}

// What a control shows: a drop-down list its selected line, whether the program or a user
// chose it; its own text is not on the screen.
std::string shown_text(const ControlState& c) {
    if (c.templ.kind != ControlKind::DropDownList) return c.text;
    // With nothing selected the answer is empty, even when the control has a text of its own; a
    // selected line that the list no longer has reads as empty too.
    if (!c.items || c.selection < 0) return {};
    return c.items->text(static_cast<std::size_t>(c.selection)).value_or("");
}

Reply text(const Request& r) {
    return read_control(r,
                        [](Dialog&, const ControlState& c) { return ok_reply({shown_text(c)}); });
}

Reply items(const Request& r) {
    return read_control(r, [&](Dialog&, const ControlState& c) {
        if (!c.items) return error_reply("control " + r[2] + " is not a list");
        Reply reply = ok_reply();
        // Each line is a row of one field. An empty list is thus ok with no rows, which a caller
        // can tell from the error for a control without a list.
        for (auto& line : c.items->lines_from(0)) reply.rows.push_back({std::move(line)});
        return reply;
    });
}

Reply control_state(const Request& r) {
    return read_control(r, [](Dialog& d, const ControlState& c) {
        int id = c.templ.id;
        // The fields carry no names, so their order is the contract with the caller: kind, text,
        // enabled, visible, check state, selection, number of lines.
        return ok_reply({kind_name(c.templ.kind), shown_text(c), c.enabled ? "1" : "0",
                         c.visible ? "1" : "0", std::to_string(c.check),
                         std::to_string(d.selection(id)), std::to_string(d.count(id))});
    });
}

Reply window_state(const Request& r) {
    return read_window(r[1], [](Dialog& d) {
        // Read by position as well: template id, title, minimised, shown, and the count of
        // foreground requests so far.
        return ok_reply({std::to_string(d.template_id()), d.title(), d.minimized() ? "1" : "0",
                         d.shown() ? "1" : "0", std::to_string(d.foreground_requests())});
    });
}

Reply click(const Request& r) {
    return on_control(r, [](Dialog&, const ControlState& c, Action& action) -> std::string {
        // Reachability is judged when the request arrives; the action does not test it again when
        // it runs.
        if (auto refusal = refuse_unreachable(c); !refusal.empty()) return refusal;
        int id = c.templ.id;
        switch (c.templ.kind) {
            case ControlKind::PushButton:
            case ControlKind::DefPushButton:
                break;
            case ControlKind::CheckBox:
                // The present state is read when the action runs, not when it is decided, so two
                // clicks queued together toggle twice: 0 becomes 1, then 0 again. The state is set
                // before the command is sent, so the program's handler finds the new one.
                action = [id](Dialog& d) {
                    d.set_check(id, d.checked(id) ? 0 : 1);
                    d.send({MessageKind::Command, id});
                };
                return {};
            case ControlKind::RadioButton:
                action = [id](Dialog& d) {
                    check_radio(d, id);
                    d.send({MessageKind::Command, id});
                };
                return {};
            default:
                return "control " + std::to_string(id) + " is not a button";
        }
        // Push buttons arrive here from the break above: they have no state to change, so the
        // command alone is the click.
        action = [id](Dialog& d) { d.send({MessageKind::Command, id}); };
        return {};
    });
}

// The id is tried in turn as one of the three system commands, as an entry added to the system
// menu and as a menu bar entry. An id found in none of them is still sent as a plain command.
Reply command(const Request& r) {
    auto id = protocol::to_number<int>(r[2]);
    if (!id) return error_reply("bad command id " + r[2]);
    return on_window(r[1], [&](Dialog& d, Action& action) -> std::string {
        // The system command constants are compared as unsigned 32-bit values, while the id
        // arrives as a signed decimal number.
        auto system = static_cast<std::uint32_t>(*id);
        if (system == kScClose || system == kScMinimize || system == kScRestore) {
            action = [system](Dialog& w) { w.send({MessageKind::SysCommand, 0, system}); };
            return {};
        }
        auto extra = d.system_menu_extra();
        // Looked up before the menu bar, so an id present in both menus goes out as a SysCommand.
        if (find_menu_entry(extra, *id)) {
            action = [id = *id](Dialog& w) {
                w.send({MessageKind::SysCommand, id, static_cast<std::uint32_t>(id)});
            };
            return {};
        }
        // Kept in a local because `entry` points into it.
        auto bar = d.menu_bar();
        if (const MenuEntry* entry = find_menu_entry(bar, *id); entry && !entry->enabled)
            return "menu command " + r[2] + " is disabled";
        action = [id = *id](Dialog& w) { w.send({MessageKind::Command, id}); };
        return {};
    });
}

Reply set(const Request& r) {
    return on_control(r, [&](Dialog&, const ControlState& c, Action& action) -> std::string {
        if (c.templ.kind != ControlKind::Edit && c.templ.kind != ControlKind::DropDownCombo)
            return "control " + r[2] + " is not an edit";
        if (auto refusal = refuse_unreachable(c); !refusal.empty()) return refusal;
        if (c.templ.style & style::kReadOnly) return "control " + r[2] + " is read-only";
        // An empty value passes, since all_of holds for no characters, so a number field can be
        // cleared; "12" passes too, while "-5" and "12a" are refused.
        if ((c.templ.style & style::kNumber) &&
            !std::all_of(r[3].begin(), r[3].end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return "control " + r[2] + " takes digits only";
        // The value is copied into the action, since the request may be gone by the time the GUI
        // thread runs it.
        action = [id = c.templ.id, value = r[3]](Dialog& d) { d.set_text(id, value); };
        return {};
    });
}

Reply check(const Request& r) {
    return on_control(r, [&](Dialog&, const ControlState& c, Action& action) -> std::string {
        bool radio = c.templ.kind == ControlKind::RadioButton;
        if (c.templ.kind != ControlKind::CheckBox && !radio)
            return "control " + r[2] + " is not a check box or radio button";
        if (r[3] != "0" && r[3] != "1") return "the check state must be 0 or 1";
        if (auto refusal = refuse_unreachable(c); !refusal.empty()) return refusal;
        int id = c.templ.id, value = r[3] == "1";
        // Unlike a click this sets a given state, so repeating the request leaves the same state,
        // though the command is sent each time.
        action = [id, value, radio](Dialog& d) {
            // Only checking a radio button touches its group. Unchecking one clears that button
            // alone and may leave the group with none checked.
            if (radio && value)
                check_radio(d, id);
            else
                d.set_check(id, value);
            d.send({MessageKind::Command, id});
        };
        return {};
    });
}

Reply select(const Request& r) {
    // Parsed ahead of the window lookup, so a malformed index is reported even when the window
    // does not exist.
    auto index = protocol::to_number<int>(r[3]);
    if (!index) return error_reply("bad index " + r[3]);
    return on_control(r, [&](Dialog&, const ControlState& c, Action& action) -> std::string {
        if (!c.items) return "control " + r[2] + " is not a list";
        if (auto refusal = refuse_unreachable(c); !refusal.empty()) return refusal;
        if (c.templ.style & style::kNoSelection) return "list " + r[2] + " takes no selection";
        auto count = static_cast<int>(c.items->count());
        // A list of three lines takes 0 to 2 and an empty list takes nothing; -1 is refused, so a
        // selection cannot be removed this way.
        if (*index < 0 || *index >= count)
            return "index " + r[3] + " is out of range (the list has " + std::to_string(count) +
                   " lines)";
        // A combo box shows the chosen line in its field.
        action = [id = c.templ.id, index = *index, combo = is_combo(c.templ.kind)](Dialog& d) {
            d.set_selection(id, index);
            // The line is fetched when the action runs, as the list may have changed since the
            // range check; if the line is gone, the field keeps its text.
            if (combo)
                if (auto line = d.item_text(id, index)) d.set_text(id, *line);
        };
        return {};
    });
}

// No state is set here: the action sends the message that DialogWindow::changeEvent sends when the
// window manager minimises or restores the window.
Reply system_command(const std::string& serial, std::uint32_t command) {
    return on_window(serial, [&](Dialog&, Action& action) -> std::string {
        action = [command](Dialog& d) { d.send({MessageKind::SysCommand, 0, command}); };
        return {};
    });
}

Reply minimize(const Request& r) {
    return system_command(r[1], kScMinimize);
}
Reply restore(const Request& r) {
    return system_command(r[1], kScRestore);
}

Reply retitle(const Request& r) {
    return on_window(r[1], [&](Dialog&, Action& action) -> std::string {
        // The three steps are one action, so no other posted work comes between them, and the
        // window is restored and asked to the front before its title changes.
        action = [title = r[2]](Dialog& d) {
            d.show_window(ShowCommand::Restore);
            d.set_foreground();
            d.set_title(title);
        };
        return {};
    });
}

Reply list_boxes(const Request&) {
    Reply reply = ok_reply();
    for (const auto& box : open_boxes()) {
        std::vector<std::string> row{std::to_string(box.id), box.request.caption, box.request.text,
                                     icon_name(box.request.icon)};
        // Buttons come last because their number varies: a row is id, caption, text and icon, then
        // one name for each button, so a box with two buttons gives six fields.
        for (Answer a : answers_of(box.request.buttons)) row.push_back(answer_name(a));
        reply.rows.push_back(std::move(row));
    }
    return reply;
}

Reply answer_box(const Request& r) {
    auto id = protocol::to_number<std::uint64_t>(r[1]);
    auto answer = parse_answer(r[2]);
    if (!id) return error_reply("bad box id " + r[1]);
    if (!answer) return error_reply("no button named " + r[2]);
    // The answer is tried first and the open boxes are searched only to explain a failure.
    // Checking beforehand would leave a gap in which the box could close. If the box is still
    // listed, the button must be what is missing.
    if (answer_open_box(*id, *answer)) return ok_reply();
    for (const auto& box : open_boxes())
        if (box.id == *id)
            return error_reply(std::string("the box has no ") + answer_name(*answer) + " button");
    return error_reply("no open box " + r[1]);
}

// ---- Pictures ------------------------------------------------------------------------------

// Long enough for a busy GUI thread, short of the patience of a caller (5 s by default).
constexpr auto kPictureWait = std::chrono::milliseconds(4000);

// Failed means that the drawing ran but gave no file; Gone, that the window, the box or the
// front-end had disappeared by then. A drawing that did not run in time is neither: it is the
// nullopt of draw_on_gui_thread.
enum class Drawn { Saved, Failed, Gone };

// Runs `draw` on the GUI thread and waits for it; nullopt when it has not run in time. What it
// shares with the task outlives an answer given up on.
std::optional<Drawn> draw_on_gui_thread(FrontEnd& fe, std::function<Drawn(FrontEnd&)> draw) {
    // The mutex guards `drawn`, which stays empty until the task has finished.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Drawn> drawn;
    };
    auto pending = std::make_shared<Pending>();
    fe.post([pending, draw = std::move(draw)] {
        Drawn drawn = Drawn::Gone;
        // The front-end is asked for again, since the one that took the task may no longer be the
        // current one when it runs. The drawing is done before the mutex is locked: a waiter that
        // times out must lock it again to return, and would otherwise be held up until the drawing
        // ended.
        if (FrontEnd* now = front_end()) drawn = draw(*now);
        std::lock_guard lock(pending->mutex);
        pending->drawn = drawn;
        pending->done.notify_all();
    });
    std::unique_lock lock(pending->mutex);
    // The predicate covers a task that finished before the wait began, as well as spurious
    // wake-ups. Giving up does not cancel the task: the picture may still be written after the
    // caller was told that it was not drawn in time.
    pending->done.wait_for(lock, kPictureWait, [&] { return pending->drawn.has_value(); });
    return pending->drawn;
}

// The file is the caller's: its path must not depend on this process's directory.
std::string refuse_picture_path(const std::string& path) {
    // Only the form of the path is tested, so "/tmp/a.png" passes and "a.png" does not. A folder
    // that is missing or cannot be written shows up later, as Drawn::Failed.
    if (path.empty() || !std::filesystem::path(path).is_absolute())
        return "the picture's path must be absolute, not \"" + path + "\"";
    return {};
}

Reply picture_reply(std::optional<Drawn> drawn, const std::string& what, const std::string& path) {
    // The message gives whole seconds, 4000 / 1000 = 4; a wait that is not a multiple of a second
    // would be rounded down.
    if (!drawn)
        return error_reply(what + " was not drawn within " +
                           std::to_string(kPictureWait.count() / 1000) +
                           " seconds: the process's windows are busy");
    switch (*drawn) {
        case Drawn::Saved:
            return ok_reply();
        case Drawn::Gone:
            return error_reply(what + " went before it was drawn");
        case Drawn::Failed:
            break;
    }
    // The front-end reports a failure as a plain false, so the message has to name both possible
    // causes.
    return error_reply("no picture of " + what + ": the process's front-end draws no windows, or " +
                       path + " cannot be written");
}

Reply screenshot(const Request& r) {
    auto serial = protocol::to_number<std::uint64_t>(r[1]);
    if (!serial) return error_reply("bad window serial " + r[1]);
    if (auto refusal = refuse_picture_path(r[2]); !refusal.empty()) return error_reply(refusal);
    std::string what = "window " + r[1];
    // The empty callback only tests that the window is shown, so an unknown serial is answered at
    // once instead of after a wait for the GUI thread. It does not keep the dialog alive, which is
    // why the task looks it up again.
    if (!protocol::with_local_dialog(*serial, [](Dialog&) {}))
        return error_reply("no " + what + " in process " + std::to_string(getpid()));
    FrontEnd* fe = front_end();
    if (!fe) return error_reply("the process has no front-end to draw its windows");
    // Serial and path are captured by value because the task may run after this request has timed
    // out and its strings are gone.
    auto drawn = draw_on_gui_thread(*fe, [serial = *serial, path = r[2]](FrontEnd& now) {
        // Dialogs end on the GUI thread, so the one found here lives while it is drawn.
        Dialog* d = find_local_dialog(serial);
        if (!d) return Drawn::Gone;
        return now.save_screenshot(*d, path) ? Drawn::Saved : Drawn::Failed;
    });
    return picture_reply(drawn, what, r[2]);
}

Reply box_screenshot(const Request& r) {
    auto id = protocol::to_number<std::uint64_t>(r[1]);
    if (!id) return error_reply("bad box id " + r[1]);
    if (auto refusal = refuse_picture_path(r[2]); !refusal.empty()) return error_reply(refusal);
    auto boxes = open_boxes();
    // An early answer for an unknown id, without waiting for the GUI thread.
    if (std::none_of(boxes.begin(), boxes.end(), [&](const OpenBox& b) { return b.id == *id; }))
        return error_reply("no open box " + r[1]);
    FrontEnd* fe = front_end();
    if (!fe) return error_reply("the process has no front-end to draw its boxes");
    auto drawn = draw_on_gui_thread(*fe, [id = *id, path = r[2]](FrontEnd& now) {
        auto open = open_boxes();
        // Tested again because the box may have been answered while the task was queued.
        // save_box_screenshot returns false for a missing box too, so without this test Gone would
        // be reported as Failed.
        if (std::none_of(open.begin(), open.end(), [&](const OpenBox& b) { return b.id == id; }))
            return Drawn::Gone;
        return now.save_box_screenshot(id, path) ? Drawn::Saved : Drawn::Failed;
    });
    return picture_reply(drawn, "box " + r[1], r[2]);
}

Reply ping(const Request&) {
    // The pid tells the caller which process is answering.
    return ok_reply({std::to_string(getpid())});
}

// One row of the request table; `handle` receives the whole request, with the verb itself at index
// 0.
struct Verb {
    const char* name;
    std::size_t arguments;  // after the verb
    Reply (*handle)(const Request&);
};

// Handlers index their arguments without checking, so each count must cover the highest index its
// handler reads: `set` reads r[3] and therefore has 3. A new request needs only its handler and a
// row here.
constexpr Verb kVerbs[] = {
    {"ping", 0, ping},
    {"state", 1, window_state},
    {"control", 2, control_state},
    {"text", 2, text},
    {"items", 2, items},
    {"click", 2, click},
    {"command", 2, command},
    {"set", 3, set},
    {"check", 3, check},
    {"select", 3, select},
    {"minimize", 1, minimize},
    {"restore", 1, restore},
    {"retitle", 2, retitle},
    {"boxes", 0, list_boxes},
    {"answer", 2, answer_box},
    {"screenshot", 2, screenshot},
    {"box-screenshot", 2, box_screenshot},
};

}  // namespace

// Expects the line without its newline, as a raw control byte makes it malformed. A line with the
// fields click, 7 and 1001 splits into three, matches the verb with two arguments, and runs
// `click` on control 1001 of window 7.
protocol::Reply handle_request(std::string_view line) {
    auto request = protocol::split_line(line);
    if (!request) return error_reply("malformed request");
    if (request->empty()) return error_reply("empty request");
    for (const auto& verb : kVerbs) {
        if ((*request)[0] != verb.name) continue;
        // The count must match exactly. An empty field after a last tab counts as an argument,
        // which is how `set` can be given an empty text.
        if (request->size() != verb.arguments + 1)
            return error_reply(std::string(verb.name) + " takes " + std::to_string(verb.arguments) +
                               " arguments");
        return verb.handle(*request);
    }
    return error_reply("unknown request " + (*request)[0]);
}

}  // namespace platform::ui
