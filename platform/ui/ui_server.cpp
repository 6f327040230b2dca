// The ui server: one thread per process serving a Unix stream socket in the abstract
// namespace, named after the machine directory's device and inode and the process id (no path
// to outgrow the 108 bytes of an address, nothing left behind by a process that dies). It
// answers reads from the thread-safe dialog model at once; whatever acts is answered "ok" and
// then posted to the GUI thread, without waiting, since a handler may open a modal box. A picture
// is the exception: only the GUI thread can draw it, so its request waits for it, a bounded while.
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
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/machine_dirs.h"
#include "platform/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/front_end.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/window_registry.h"
#include "ui/ui_protocol.h"
#include "ui/ui_requests.h"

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

// The acts a request asks for, posted to the GUI thread once its reply is on its way: an act
// that ends the process (File > Exit) would otherwise take the reply with it.
thread_local std::vector<std::function<void()>>* t_acts_after_reply = nullptr;

void post_all(std::vector<std::function<void()>> acts) {
    if (acts.empty()) return;
    if (FrontEnd* fe = front_end())
        for (auto& act : acts) fe->post(std::move(act));
}

// Serves one connection, request after request, until the client hangs up, idles or the
// server stops.
void serve_client(int fd, int wake_fd) {
    set_send_timeout(fd, kClientIdleMs);
    std::string pending;
    for (;;) {
        if (auto newline = pending.find('\n'); newline != std::string::npos) {
            std::vector<std::function<void()>> acts;
            t_acts_after_reply = &acts;
            std::string reply = protocol::encode_reply(
                handle_request(std::string_view(pending).substr(0, newline)));
            t_acts_after_reply = nullptr;
            pending.erase(0, newline + 1);
            bool sent = send_all(fd, reply);
            post_all(std::move(acts));
            if (!sent) return;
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
    name_this_thread("ui server");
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
    if (!make_address(server_name(base::machine_dir(), pid), addr, length)) return std::nullopt;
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
                auto count = protocol::to_number<std::size_t>((*fields)[1]);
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
    std::string any = server_name(base::machine_dir(), 0);
    if (any.empty()) return {};
    std::string prefix = "@" + any.substr(0, any.size() - 1);  // without the pid "0"
    std::vector<std::uint32_t> pids;
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        auto at = line.rfind(' ');
        std::string_view path = std::string_view(line).substr(at == std::string::npos ? 0 : at + 1);
        if (!path.starts_with(prefix)) continue;
        if (auto pid = protocol::to_number<std::uint32_t>(path.substr(prefix.size())))
            if (std::find(pids.begin(), pids.end(), *pid) == pids.end()) pids.push_back(*pid);
    }
    return pids;
}

bool post_to_dialog(std::uint64_t serial, std::function<void(Dialog&)> act) {
    FrontEnd* fe = front_end();
    if (!fe) return false;
    std::function<void()> on_gui = [serial, act = std::move(act)] {
        // Dialogs end on the GUI thread, so the one found here lives while `act` runs.
        if (Dialog* d = find_local_dialog(serial)) act(*d);
    };
    if (t_acts_after_reply)
        t_acts_after_reply->push_back(std::move(on_gui));
    else
        fe->post(std::move(on_gui));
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
    if (!make_address(protocol::server_name(base::machine_dir(), pid), addr, length)) return false;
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
