// The ui server: one thread per process serving a Unix stream socket in the abstract
// namespace, named after the machine directory's device and inode and the process id (no path
// to outgrow the 108 bytes of an address, nothing left behind by a process that dies). It
// answers reads from the thread-safe dialog model at once; whatever acts is posted to the GUI
// thread and answered "ok" without waiting, since a handler may open a modal box.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/sim/machine.h"
#include "platform/ui/dialog.h"
#include "platform/ui/front_end.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/window_registry.h"
#include "ui/ui_protocol.h"

namespace platform::ui {
namespace {

constexpr const char* kNamePrefix = "kelvo-ui/";
constexpr int kClientIdleMs = 5000;           // a client that says nothing for this long is dropped
constexpr std::size_t kMaxRequest = 1 << 20;  // bytes of one request line

// ---- Transport -----------------------------------------------------------------------------

bool make_address(const std::string& name, sockaddr_un& addr, socklen_t& length) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (name.empty() || name.size() + 1 > sizeof addr.sun_path) return false;
    addr.sun_path[0] = '\0';  // the abstract namespace
    name.copy(addr.sun_path + 1, name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void set_send_timeout(int fd, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

template <class T>
std::optional<T> to_number(std::string_view text) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// ---- Requests ------------------------------------------------------------------------------

using protocol::error_reply;
using protocol::ok_reply;
using protocol::Reply;
using Request = std::vector<std::string>;
using Action = std::function<void(Dialog&)>;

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

Reply on_window(const std::string& serial_text, const Decide& decide) {
    auto serial = to_number<std::uint64_t>(serial_text);
    if (!serial) return error_reply("bad window serial " + serial_text);
    std::string refusal;
    Action action;
    if (!protocol::with_local_dialog(*serial, [&](Dialog& d) { refusal = decide(d, action); }))
        return error_reply("no window " + serial_text + " in process " + std::to_string(getpid()));
    if (!refusal.empty()) return error_reply(refusal);
    if (action && !protocol::post_to_dialog(*serial, std::move(action)))
        return error_reply("the process has no front-end to act on its windows");
    return ok_reply();
}

// The same for one control of the window.
using DecideControl = std::function<std::string(Dialog&, const ControlState&, Action&)>;

Reply on_control(const Request& r, const DecideControl& decide) {
    auto id = to_number<int>(r[2]);
    if (!id) return error_reply("bad control id " + r[2]);
    return on_window(r[1], [&](Dialog& d, Action& action) -> std::string {
        auto c = d.control(*id);
        if (!c) return "no control " + r[2];
        return decide(d, *c, action);
    });
}

// Reads of the window that fill the reply.
Reply read_window(const std::string& serial_text, const std::function<Reply(Dialog&)>& read) {
    auto serial = to_number<std::uint64_t>(serial_text);
    if (!serial) return error_reply("bad window serial " + serial_text);
    Reply reply;
    if (!protocol::with_local_dialog(*serial, [&](Dialog& d) { reply = read(d); }))
        return error_reply("no window " + serial_text + " in process " + std::to_string(getpid()));
    return reply;
}

Reply read_control(const Request& r,
                   const std::function<Reply(Dialog&, const ControlState&)>& read) {
    auto id = to_number<int>(r[2]);
    if (!id) return error_reply("bad control id " + r[2]);
    return read_window(r[1], [&](Dialog& d) {
        auto c = d.control(*id);
        if (!c) return error_reply("no control " + r[2]);
        return read(d, *c);
    });
}

// What a user can reach: a control that is shown and enabled.
std::string refuse_unreachable(const ControlState& c) {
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
    if (at == controls.size()) return;
    std::size_t first = at, last = at + 1;
    while (first > 0 && !(controls[first].style & style::kGroup)) --first;
    while (last < controls.size() && !(controls[last].style & style::kGroup)) ++last;
    for (std::size_t i = first; i < last; ++i)
        if (controls[i].kind == ControlKind::RadioButton && controls[i].id != id &&
            controls[i].id >= 0)
            d.set_check(controls[i].id, 0);
    d.set_check(id, 1);
}

const MenuEntry* find_menu_entry(const std::vector<MenuEntry>& entries, int id) {
    for (const auto& e : entries) {
        if (!e.separator && e.id == id && e.items.empty()) return &e;
        if (const MenuEntry* inner = find_menu_entry(e.items, id)) return inner;
    }
    return nullptr;
}

Reply text(const Request& r) {
    return read_control(r, [](Dialog&, const ControlState& c) { return ok_reply({c.text}); });
}

Reply items(const Request& r) {
    return read_control(r, [&](Dialog&, const ControlState& c) {
        if (!c.items) return error_reply("control " + r[2] + " is not a list");
        Reply reply = ok_reply();
        for (auto& line : c.items->lines_from(0)) reply.rows.push_back({std::move(line)});
        return reply;
    });
}

Reply control_state(const Request& r) {
    return read_control(r, [](Dialog& d, const ControlState& c) {
        int id = c.templ.id;
        return ok_reply({kind_name(c.templ.kind), c.text, c.enabled ? "1" : "0",
                         c.visible ? "1" : "0", std::to_string(c.check),
                         std::to_string(d.selection(id)), std::to_string(d.count(id))});
    });
}

Reply window_state(const Request& r) {
    return read_window(r[1], [](Dialog& d) {
        return ok_reply({std::to_string(d.template_id()), d.title(), d.minimized() ? "1" : "0",
                         d.shown() ? "1" : "0", std::to_string(d.foreground_requests())});
    });
}

Reply click(const Request& r) {
    return on_control(r, [](Dialog&, const ControlState& c, Action& action) -> std::string {
        if (auto refusal = refuse_unreachable(c); !refusal.empty()) return refusal;
        int id = c.templ.id;
        switch (c.templ.kind) {
            case ControlKind::PushButton:
            case ControlKind::DefPushButton:
                break;
            case ControlKind::CheckBox:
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
        action = [id](Dialog& d) { d.send({MessageKind::Command, id}); };
        return {};
    });
}

Reply command(const Request& r) {
    auto id = to_number<int>(r[2]);
    if (!id) return error_reply("bad command id " + r[2]);
    return on_window(r[1], [&](Dialog& d, Action& action) -> std::string {
        auto system = static_cast<std::uint32_t>(*id);
        if (system == kScClose || system == kScMinimize || system == kScRestore) {
            action = [system](Dialog& w) { w.send({MessageKind::SysCommand, 0, system}); };
            return {};
        }
        auto extra = d.system_menu_extra();
        if (find_menu_entry(extra, *id)) {
            action = [id = *id](Dialog& w) {
                w.send({MessageKind::SysCommand, id, static_cast<std::uint32_t>(id)});
            };
            return {};
        }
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
        if ((c.templ.style & style::kNumber) &&
            !std::all_of(r[3].begin(), r[3].end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return "control " + r[2] + " takes digits only";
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
        action = [id, value, radio](Dialog& d) {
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
    auto index = to_number<int>(r[3]);
    if (!index) return error_reply("bad index " + r[3]);
    return on_control(r, [&](Dialog&, const ControlState& c, Action& action) -> std::string {
        if (!c.items) return "control " + r[2] + " is not a list";
        if (auto refusal = refuse_unreachable(c); !refusal.empty()) return refusal;
        if (c.templ.style & style::kNoSelection) return "list " + r[2] + " takes no selection";
        auto count = static_cast<int>(c.items->count());
        if (*index < 0 || *index >= count)
            return "index " + r[3] + " is out of range (the list has " + std::to_string(count) +
                   " lines)";
        // A combo box shows the chosen line in its field.
        action = [id = c.templ.id, index = *index, combo = is_combo(c.templ.kind)](Dialog& d) {
            d.set_selection(id, index);
            if (combo)
                if (auto line = d.item_text(id, index)) d.set_text(id, *line);
        };
        return {};
    });
}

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
        for (Answer a : answers_of(box.request.buttons)) row.push_back(answer_name(a));
        reply.rows.push_back(std::move(row));
    }
    return reply;
}

Reply answer_box(const Request& r) {
    auto id = to_number<std::uint64_t>(r[1]);
    auto answer = parse_answer(r[2]);
    if (!id) return error_reply("bad box id " + r[1]);
    if (!answer) return error_reply("no button named " + r[2]);
    if (answer_open_box(*id, *answer)) return ok_reply();
    for (const auto& box : open_boxes())
        if (box.id == *id)
            return error_reply(std::string("the box has no ") + answer_name(*answer) + " button");
    return error_reply("no open box " + r[1]);
}

Reply ping(const Request&) {
    return ok_reply({std::to_string(getpid())});
}

struct Verb {
    const char* name;
    std::size_t arguments;  // after the verb
    Reply (*handle)(const Request&);
};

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
};

Reply handle(std::string_view line) {
    auto request = protocol::split_line(line);
    if (!request) return error_reply("malformed request");
    if (request->empty()) return error_reply("empty request");
    for (const auto& verb : kVerbs) {
        if ((*request)[0] != verb.name) continue;
        if (request->size() != verb.arguments + 1)
            return error_reply(std::string(verb.name) + " takes " + std::to_string(verb.arguments) +
                               " arguments");
        return verb.handle(*request);
    }
    return error_reply("unknown request " + (*request)[0]);
}

// ---- The serving thread --------------------------------------------------------------------

// Never destroyed, so that the thread may outlive static destruction when the process exits
// without stopping it.
struct Server {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    int listen_fd = -1;
    int wake_read = -1, wake_write = -1;
};

void close_fds(Server& s) {
    for (int* fd : {&s.listen_fd, &s.wake_read, &s.wake_write}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

Server& server() {
    static Server* const s = [] {
        auto* fresh = new Server;
        // A forked child has no serving thread: it drops its copies of the parent's socket
        // (which would keep the parent's name bound) and may start a server of its own.
        pthread_atfork([] { server().mutex.lock(); }, [] { server().mutex.unlock(); },
                       [] {
                           close_fds(server());
                           server().running = false;
                           server().mutex.unlock();
                       });
        return fresh;
    }();
    return *s;
}

// Serves one connection, request after request, until the client hangs up, idles or the
// server stops.
void serve_client(int fd, int wake_fd) {
    set_send_timeout(fd, kClientIdleMs);
    std::string pending;
    for (;;) {
        if (auto newline = pending.find('\n'); newline != std::string::npos) {
            std::string reply =
                protocol::encode_reply(handle(std::string_view(pending).substr(0, newline)));
            pending.erase(0, newline + 1);
            if (!send_all(fd, reply)) return;
            continue;
        }
        if (pending.size() > kMaxRequest) return;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        int n = ::poll(fds, 2, kClientIdleMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || fds[1].revents) return;
        char buffer[4096];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

void serve(int listen_fd, int wake_fd) {
    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        serve_client(client, wake_fd);
        ::close(client);
    }
    Server& s = server();
    std::lock_guard lock(s.mutex);
    close_fds(s);
    s.running = false;
    s.ended.notify_all();
}

}  // namespace

namespace protocol {

std::string server_name(const std::filesystem::path& machine, std::uint32_t pid) {
    struct stat st {};
    if (::stat(machine.c_str(), &st) != 0) return {};
    char name[96];
    std::snprintf(name, sizeof name, "%s%llx:%llx/%u", kNamePrefix,
                  static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), pid);
    return name;
}

std::optional<Reply> call(std::uint32_t pid, const std::vector<std::string>& request,
                          int timeout_ms) {
    sockaddr_un addr;
    socklen_t length = 0;
    if (!make_address(server_name(sim::machine_dir(), pid), addr, length)) return std::nullopt;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    set_send_timeout(fd, timeout_ms);  // also bounds a connect to a full backlog
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) return std::nullopt;
    if (!send_all(fd, join_line(request))) return std::nullopt;
    ::shutdown(fd, SHUT_WR);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string pending;
    std::optional<Reply> reply;
    std::size_t rows = 0;
    for (;;) {
        for (auto newline = pending.find('\n'); newline != std::string::npos;
             newline = pending.find('\n')) {
            auto fields = split_line(std::string_view(pending).substr(0, newline));
            pending.erase(0, newline + 1);
            if (!fields) return std::nullopt;
            if (!reply) {
                if (fields->size() < 2 || ((*fields)[0] != "ok" && (*fields)[0] != "error"))
                    return std::nullopt;
                auto count = to_number<std::size_t>((*fields)[1]);
                if (!count) return std::nullopt;
                rows = *count;
                reply = Reply{(*fields)[0] == "ok", {fields->begin() + 2, fields->end()}, {}};
                if (!reply->ok && reply->fields.empty()) reply->fields.push_back("refused");
            } else {
                reply->rows.push_back(std::move(*fields));
            }
            if (reply->rows.size() == rows) return reply;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return std::nullopt;
        pollfd pfd{fd, POLLIN, 0};
        int n = ::poll(&pfd, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        char buffer[65536];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

// The kernel lists every Unix socket with its address; abstract ones start with '@'.
std::vector<std::uint32_t> serving_processes() {
    std::string any = server_name(sim::machine_dir(), 0);
    if (any.empty()) return {};
    std::string prefix = "@" + any.substr(0, any.size() - 1);  // without the pid "0"
    std::vector<std::uint32_t> pids;
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        auto at = line.rfind(' ');
        std::string_view path = std::string_view(line).substr(at == std::string::npos ? 0 : at + 1);
        if (!path.starts_with(prefix)) continue;
        if (auto pid = to_number<std::uint32_t>(path.substr(prefix.size())))
            if (std::find(pids.begin(), pids.end(), *pid) == pids.end()) pids.push_back(*pid);
    }
    return pids;
}

bool post_to_dialog(std::uint64_t serial, std::function<void(Dialog&)> act) {
    FrontEnd* fe = front_end();
    if (!fe) return false;
    fe->post([serial, act = std::move(act)] {
        // Dialogs end on the GUI thread, so the one found here lives while `act` runs.
        if (Dialog* d = find_local_dialog(serial)) act(*d);
    });
    return true;
}

}  // namespace protocol

bool start_ui_server() {
    Server& s = server();
    std::lock_guard lock(s.mutex);
    if (s.running) return true;
    sockaddr_un addr;
    socklen_t length = 0;
    auto pid = static_cast<std::uint32_t>(getpid());
    if (!make_address(protocol::server_name(sim::machine_dir(), pid), addr, length)) return false;
    s.listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int wake[2];
    bool ok = s.listen_fd >= 0 &&
              ::bind(s.listen_fd, reinterpret_cast<sockaddr*>(&addr), length) == 0 &&
              ::listen(s.listen_fd, 16) == 0 && ::pipe2(wake, O_CLOEXEC) == 0;
    if (!ok) {
        close_fds(s);
        return false;
    }
    s.wake_read = wake[0];
    s.wake_write = wake[1];
    // The thread takes no signals: they stay with the threads that handle them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        std::thread(serve, s.listen_fd, s.wake_read).detach();  // never holds the process up
        s.running = true;
    } catch (const std::system_error&) {
        close_fds(s);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return s.running;
}

void stop_ui_server() {
    Server& s = server();
    std::unique_lock lock(s.mutex);
    if (!s.running) return;
    char wake = 1;
    while (::write(s.wake_write, &wake, 1) < 0 && errno == EINTR) {
    }
    s.ended.wait_for(lock, std::chrono::seconds(10), [&] { return !s.running; });
}

}  // namespace platform::ui
