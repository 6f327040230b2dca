// ui: reads and drives the windows and message boxes of the programs running on the machine,
// through each process's ui server. Texts travel as system text and are printed in UTF-8.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "common/machine_option.h"
#include "common/number_ranges.h"
#include "platform/codepage.h"
#include "platform/sim/machine.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/remote.h"
#include "platform/ui/window_registry.h"
#include "verbs.h"

namespace kelvo_sim {
namespace {

namespace gui = platform::ui;
using gui::protocol::Reply;

// Used by wait when no --timeout is given. The box verb does not use it and by default looks once.
constexpr double kDefaultWaitSeconds = 10;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// System text for the terminal: UTF-8, with the system's line ends made the host's.
std::string host_text(const std::string& system) {
    std::string out = platform::cp1252_to_utf8(system), lf;
    // Drops a carriage return only when a line feed follows, so "a\r\nb" becomes "a\nb" and a lone
    // carriage return stays.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) lf += out[i];
    return lf;
}

void print_line(const std::string& system) {
    std::printf("%s\n", host_text(system).c_str());
}

// False for an empty string and for any sign or space, so callers may treat a true result as an
// unsigned decimal number, though not as one that fits a given type.
bool all_digits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Works byte by byte on system text. The cast to unsigned char is needed because std::tolower is
// undefined for the negative values a plain char can hold.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every failure of a verb ends in one line on standard error.
struct Failure {
    // Thrown from the helpers and verbs below and caught in ui(), which passes the reason to
    // fail(). A verb can therefore give up at any depth without handing error codes back.
    std::string reason;
};

// `what` names the argument at fault, so the message tells the user which one to change.
std::string system_text(const std::string& utf8, const char* what) {
    auto text = platform::utf8_to_cp1252(utf8);
    if (!text) throw Failure{std::string(what) + " cannot be written in the system's code page"};
    return *text;
}

int control_id(const std::string& text) {
    try {
        std::size_t used = 0;
        int id = std::stoi(text, &used);
        // std::stoi stops at the first character it cannot use, so "12abc" yields 12 with `used`
        // at 2. Comparing with the full length sends such text to the failure below, as the
        // exceptions for no number or one out of range do.
        if (used == text.size()) return id;
    } catch (const std::exception&) {
    }
    throw Failure{"CONTROL must be a control id, not \"" + text + "\""};
}

// A window id ("<pid>-<serial>"), a dialog template number (the first such window), else a
// title: the exact one, else the first holding it.
std::optional<gui::WindowInfo> find_window(const std::string& named) {
    // One snapshot serves all passes, and each pass runs over the whole list before the next
    // begins. With windows titled "Setup Log" and "Setup", in that order, asking for "Setup" finds
    // the second, because exact titles are tried before partial ones.
    auto windows = gui::list_windows();
    for (const auto& w : windows)
        if (w.id == named) return w;
    if (all_digits(named))
        for (const auto& w : windows)
            if (std::to_string(w.template_id) == named) return w;
    // Titles are held as system text, so the name is converted before comparing. Ids and template
    // numbers were compared above without needing this.
    std::string title = system_text(named, "WINDOW");
    for (const auto& w : windows)
        if (w.title == title) return w;
    for (const auto& w : windows)
        if (w.title.find(title) != std::string::npos) return w;
    return std::nullopt;
}

// For verbs that need the window now. The wait verb calls find_window directly, as a missing
// window is no failure there until the time is up.
gui::WindowInfo window(const std::string& named) {
    auto found = find_window(named);
    if (!found) throw Failure{"no window matches \"" + named + "\""};
    return *found;
}

// One request to the process owning `w`; a refusal or silence is a failure.
Reply ask(const gui::WindowInfo& w, std::vector<std::string> request) {
    // No reply at all and a reply that is not ok are separate cases: the first gets a message made
    // here, the second carries its reason in its first field.
    auto reply = gui::protocol::call(w.pid, request);
    if (!reply)
        throw Failure{"the process " + std::to_string(w.pid) + " of window " + w.id +
                      " does not answer"};
    if (!reply->ok) throw Failure{reply->fields.front()};
    return *reply;
}

// The serial identifies the window within its process. The process itself is not part of the
// request, since ask picks it from the window's pid.
std::vector<std::string> window_request(const char* verb, const gui::WindowInfo& w) {
    return {verb, std::to_string(w.serial)};
}

// The same layout as window_request with the control id as a third element; the order is part of
// the protocol.
std::vector<std::string> control_request(const char* verb, const gui::WindowInfo& w, int control) {
    return {verb, std::to_string(w.serial), std::to_string(control)};
}

// One window per line with tabs between the columns. The id in the first column can be given as
// WINDOW to the other verbs.
int list() {
    for (const auto& w : gui::list_windows())
        std::printf("%s\t%u\t%d\t%s\n", w.id.c_str(), w.pid, w.template_id,
                    host_text(w.title).c_str());
    return 0;
}

int text(const UiArgs& a) {
    auto w = window(a.window);
    // Reply fields are read with at(), so a reply that is too short throws and is reported by ui()
    // instead of being read past its end.
    print_line(ask(w, control_request("text", w, control_id(a.control))).fields.at(0));
    return 0;
}

int items(const UiArgs& a) {
    auto w = window(a.window);
    for (const auto& row : ask(w, control_request("items", w, control_id(a.control))).rows)
        print_line(row.at(0));
    return 0;
}

int state(const UiArgs& a) {
    auto w = window(a.window);
    // CONTROL is optional for this verb alone, and its absence asks for the window's state
    // instead. The two questions are different requests with different fields.
    if (a.control.empty()) {
        // The five fields are template, title, minimized, shown and foreground, in that order. The
        // id and pid come from the window list, not from the reply.
        auto f = ask(w, window_request("state", w)).fields;
        std::printf(
            "id: %s\npid: %u\ntemplate: %s\ntitle: %s\nminimized: %s\nshown: %s\nforeground: %s\n",
            w.id.c_str(), w.pid, f.at(0).c_str(), host_text(f.at(1)).c_str(), f.at(2).c_str(),
            f.at(3).c_str(), f.at(4).c_str());
        return 0;
    }
    // Seven fields in the order of the labels below. Only the text needs converting for the
    // terminal.
    auto f = ask(w, control_request("control", w, control_id(a.control))).fields;
    std::printf(
        "kind: %s\ntext: %s\nenabled: %s\nvisible: %s\nchecked: %s\nselection: %s\ncount: %s\n",
        f.at(0).c_str(), host_text(f.at(1)).c_str(), f.at(2).c_str(), f.at(3).c_str(),
        f.at(4).c_str(), f.at(5).c_str(), f.at(6).c_str());
    return 0;
}

// Serves the verbs that send one request and print nothing: click, command, set, check, minimize
// and restore. The verb typed by the user is also the protocol's verb, so renaming one on the
// command line would change what is sent.
int act(const UiArgs& a) {
    auto w = window(a.window);
    std::vector<std::string> request{a.verb, std::to_string(w.serial)};
    if (a.verb == "command") {
        request.push_back(std::to_string(control_id(a.control)));
    } else if (a.verb != "minimize" && a.verb != "restore") {
        request.push_back(std::to_string(control_id(a.control)));
        // Only set and check carry a value. A text for set is converted to system text first,
        // while the value of check is passed on as typed.
        if (a.verb == "set") request.push_back(system_text(a.value, "VALUE"));
        if (a.verb == "check") request.push_back(a.value);
    }
    // The reply's content is not needed, but the call still matters for its failures: ask throws
    // if the process refuses or is silent.
    ask(w, request);
    return 0;
}

// An index when it is one of the list's, else the line: exact, else ignoring case, else the
// first starting with it (ignoring case), as typing into the box would pick.
int select(const UiArgs& a) {
    auto w = window(a.window);
    int id = control_id(a.control);
    // The lines are fetched first because the request sent at the end takes an index, so a text
    // has to be resolved to its position here.
    auto lines = ask(w, control_request("items", w, id)).rows;
    std::optional<std::size_t> index;
    // Fewer than ten digits keeps std::stoul within 32 bits. A number past the end of the list is
    // no error yet: "42" in a list of five lines is looked up as text, so a line reading 42 can
    // still be chosen.
    if (all_digits(a.value) && a.value.size() < 10 && std::stoul(a.value) < lines.size())
        index = std::stoul(a.value);
    std::string wanted = system_text(a.value, "the line");
    // Does nothing once an index is set, so the three calls below run from strictest to loosest
    // and the first match wins. The order of the calls is the order of preference.
    auto pick = [&](auto matches) {
        for (std::size_t i = 0; !index && i < lines.size(); ++i)
            if (matches(lines[i].at(0))) index = i;
    };
    pick([&](const std::string& line) { return line == wanted; });
    pick([&](const std::string& line) { return lower(line) == lower(wanted); });
    pick([&](const std::string& line) {
        // Every line starts with an empty text, so without this test an empty value would pick the
        // first line.
        return !wanted.empty() && lower(line).starts_with(lower(wanted));
    });
    if (!index) throw Failure{"list " + a.control + " has no line \"" + a.value + "\""};
    ask(w, {"select", std::to_string(w.serial), std::to_string(id), std::to_string(*index)});
    return 0;
}

int wait(const UiArgs& a) {
    // Both arguments are converted before the loop, so a bad one fails at once and not after the
    // whole timeout.
    int id = control_id(a.control);
    std::string wanted = system_text(a.value, "TEXT");
    double seconds = a.timeout.value_or(kDefaultWaitSeconds);
    // The steady clock keeps the timeout right even if the system time is changed during the wait.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    // Holds the newest text read from the control, while `trouble` holds the latest reason why
    // none could be read. Which of them is set decides the report on a timeout.
    std::optional<std::string> last;
    std::string trouble = "no window matches \"" + a.window + "\"";
    for (;;) {
        // The window is looked up again in each round, because it may open late or be closed and
        // opened anew under another id.
        if (auto w = find_window(a.window)) {
            // Uses the protocol call directly, since ask would throw on a refusal or silence that
            // may pass by the next round.
            auto reply = gui::protocol::call(w->pid, control_request("text", *w, id));
            if (reply && reply->ok) {
                last = reply->fields.at(0);
                if (last->find(wanted) != std::string::npos) {
                    print_line(*last);
                    return 0;
                }
            } else if (reply) {
                // A window's controls never change: one it lacks will not come.
                if (reply->fields.front().starts_with("no control"))
                    throw Failure{reply->fields.front()};
                trouble = reply->fields.front();
            } else {
                trouble = "the process " + std::to_string(w->pid) + " does not answer";
            }
        }
        // Checked after the attempt, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    // The last text goes to standard output even on a timeout, so the user sees what the control
    // did show. The trouble is added to the failure only if no text was ever read.
    if (last) print_line(*last);
    throw Failure{"timed out waiting for control " + a.control + " to show \"" + a.value + "\"" +
                  (last ? std::string() : " (" + trouble + ")")};
}

// Keeps the process with the box, since an answer or a picture request must go to the process that
// owns it. `id` is the first column as a number, for comparing ages; requests send the column's
// text unchanged.
struct FoundBox {
    std::uint32_t pid = 0;
    std::uint64_t id = 0;
    std::vector<std::string> row;  // id, caption, text, icon, buttons...
};

// The oldest box of any process of the machine: box ids are the instants the boxes opened.
std::optional<FoundBox> oldest_box() {
    // Joins the processes that serve requests with those that own listed windows, without repeats.
    // A process showing a box but no window is thus asked too.
    auto pids = gui::protocol::serving_processes();
    for (const auto& w : gui::list_windows())
        if (std::find(pids.begin(), pids.end(), w.pid) == pids.end()) pids.push_back(w.pid);
    std::optional<FoundBox> oldest;
    for (auto pid : pids) {
        auto reply = gui::protocol::call(pid, {"boxes"});
        // A process that is silent or refuses is passed over, so one stuck program does not hide
        // the boxes of the others.
        if (!reply || !reply->ok) continue;
        for (auto& row : reply->rows) {
            std::uint64_t id = 0;
            auto [end, ec] = std::from_chars(row[0].data(), row[0].data() + row[0].size(), id);
            if (row.size() < 5 || ec != std::errc{} || end != row[0].data() + row[0].size())
                continue;
            // The smallest id is the oldest box. On equal ids the one found first stays.
            if (!oldest || id < oldest->id) oldest = FoundBox{pid, id, row};
        }
    }
    return oldest;
}

// Prints the box's caption, text and buttons, then presses a button if --answer was given. Without
// --timeout the deadline is already reached at the start, so the loop does not run and a missing
// box fails at once.
int box(const UiArgs& a) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long long>(a.timeout.value_or(0) * 1000));
    auto found = oldest_box();
    while (!found && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollInterval);
        found = oldest_box();
    }
    if (!found) throw Failure{"no message box is open"};
    const auto& row = found->row;
    // The buttons follow the four fixed columns. A row ending in OK and Cancel is shown as "[OK]
    // [Cancel]". oldest_box takes only rows of five columns or more, so there is at least one
    // button.
    std::vector<std::string> buttons(row.begin() + 4, row.end());
    print_line(row[1]);
    print_line(row[2]);
    std::string line;
    for (const auto& b : buttons) line += (line.empty() ? "[" : " [") + b + "]";
    std::printf("%s\n", line.c_str());
    // Without an answer the box is only shown and stays open.
    if (!a.answer) return 0;

    // The typed answer is parsed and its standard name compared with the buttons. Text that is no
    // known answer matches none of them and ends in the same message as a button the box lacks.
    auto answer = gui::parse_answer(*a.answer);
    auto it = std::find_if(buttons.begin(), buttons.end(), [&](const std::string& b) {
        return answer && b == gui::answer_name(*answer);
    });
    if (it == buttons.end()) {
        std::string names;
        for (const auto& b : buttons) names += (names.empty() ? "" : ", ") + b;
        throw Failure{"the box has no " + *a.answer + " button (it has " + names + ")"};
    }
    // Sends the id of the box printed above, so the answer is meant for that box even if others
    // have opened or closed since.
    auto reply = gui::protocol::call(found->pid, {"answer", row[0], *it});
    if (!reply) throw Failure{"the process " + std::to_string(found->pid) + " does not answer"};
    if (!reply->ok) throw Failure{reply->fields.front()};
    return 0;
}

// The picture goes where the caller means: a path relative to this process's directory, into
// a directory that is there.
std::string picture_path(const std::string& file) {
    if (file.empty()) throw Failure{"FILE must name the picture's file"};
    std::error_code ec;
    // The path is sent to another process, which may have a different working directory, so a
    // relative one has to be resolved here.
    auto path = std::filesystem::absolute(file, ec);
    if (ec) throw Failure{"FILE \"" + file + "\" cannot be made absolute: " + ec.message()};
    auto dir = path.parent_path();
    // The error_code form does not throw, so a path that cannot be examined ends in the same
    // message as a missing directory.
    if (!std::filesystem::is_directory(dir, ec))
        throw Failure{"no directory " + dir.string() + " for the picture"};
    // Tidies the path by its text alone: /tmp/a/../shot.png becomes /tmp/shot.png.
    return path.lexically_normal().string();
}

// `ui screenshot box FILE` draws the oldest open message box, as `ui box` shows it.
int screenshot(const UiArgs& a) {
    // The path is checked before any window or box is looked for, so a bad FILE is reported
    // without asking a program.
    std::string path = picture_path(a.value);
    // The word box is taken before any window lookup, so a window with exactly that title has to
    // be named by its id or template number.
    if (a.window == "box") {
        auto found = oldest_box();
        if (!found) throw Failure{"no message box is open"};
        auto reply = gui::protocol::call(found->pid, {"box-screenshot", found->row[0], path});
        if (!reply) throw Failure{"the process " + std::to_string(found->pid) + " does not answer"};
        if (!reply->ok) throw Failure{reply->fields.front()};
        return 0;
    }
    auto w = window(a.window);
    ask(w, {"screenshot", std::to_string(w.serial), path});
    return 0;
}

}  // namespace

CLI::App* add_ui_command(CLI::App& app, UiArgs& args, std::string& machine_option) {
    auto* verbs = app.add_subcommand("ui", "read and drive the windows of the machine's programs");
    verbs->require_subcommand(1);
    struct Form {
        const char* verb;
        const char* help;
        std::vector<std::pair<std::string*, const char*>> positionals;
        bool last_optional = false;
    };
    const Form forms[] = {
        {"list", "the shown windows: ID PID TEMPLATE TITLE", {}},
        {"text",
         "a control's text; a drop-down list's selected line",
         {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}}},
        {"items",
         "a list's or combo box's lines",
         {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}}},
        {"state",
         "a window's or control's state",
         {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}},
         true},
        {"click", "click a button", {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}}},
        {"command",
         "choose a menu or system command",
         {{&args.window, "WINDOW"}, {&args.control, "ID"}}},
        {"set",
         "type a text into an edit",
         {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}, {&args.value, "VALUE"}}},
        {"check",
         "check (1) or uncheck (0) a check box or radio button",
         {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}, {&args.value, "0|1"}}},
        {"select",
         "select a list's or combo box's line",
         {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}, {&args.value, "INDEX|TEXT"}}},
        {"minimize", "minimise a window", {{&args.window, "WINDOW"}}},
        {"restore", "restore a minimised window", {{&args.window, "WINDOW"}}},
        {"box", "print (and answer) the oldest open message box", {}},
        {"wait",
         "wait until a control's text holds TEXT",
         {{&args.window, "WINDOW"}, {&args.control, "CONTROL"}, {&args.value, "TEXT"}}},
        {"screenshot",
         "write a window's picture to a PNG file (WINDOW box: the oldest open message box)",
         {{&args.window, "WINDOW"}, {&args.value, "FILE"}}},
    };
    for (const auto& form : forms) {
        auto* sub = verbs->add_subcommand(form.verb, form.help);
        for (std::size_t i = 0; i < form.positionals.size(); ++i) {
            auto [target, name] = form.positionals[i];
            auto* option = sub->add_option(name, *target, name);
            if (!(form.last_optional && i + 1 == form.positionals.size())) option->required();
        }
        if (std::string(form.verb) == "box") {
            sub->add_option("--answer", args.answer, "press this button: OK, Cancel, Yes, No, ...");
            sub->add_option("--timeout", args.timeout,
                            "wait this long for a box to open (seconds, or 30s, 5m, 1h)")
                ->transform(number_ranges::Seconds(true));
        }
        if (std::string(form.verb) == "wait")
            sub->add_option("--timeout", args.timeout,
                            "give up after this long (seconds, or 30s, 5m, 1h; 10)")
                ->transform(number_ranges::Seconds(true));
        sub->add_option("--machine", machine_option, "machine directory")
            ->check(machine_option::NotEmpty());
        sub->callback([&args, verb = std::string(form.verb)] { args.verb = verb; });
    }
    verbs->add_option("--machine", machine_option, "machine directory")
        ->check(machine_option::NotEmpty());
    return verbs;
}

// Checks that a machine is booted, then runs the verb recorded during parsing. This is the one
// place where failures thrown below become an exit code.
int ui(const std::filesystem::path& machine, const UiArgs& args) {
    if (!platform::sim::is_booted(machine))
        return fail("no machine in " + machine.string() + " (boot it first)");
    try {
        if (args.verb == "list") return list();
        if (args.verb == "text") return text(args);
        if (args.verb == "items") return items(args);
        if (args.verb == "state") return state(args);
        if (args.verb == "select") return select(args);
        if (args.verb == "wait") return wait(args);
        if (args.verb == "box") return box(args);
        if (args.verb == "screenshot") return screenshot(args);
        // Verbs without a branch above are sent by act under their own name.
        return act(args);
    } catch (const Failure& f) {
        return fail(f.reason);
    } catch (const std::exception& e) {  // a reply short of its fields
        return fail(std::string("unexpected reply: ") + e.what());
    }
}

}  // namespace kelvo_sim
