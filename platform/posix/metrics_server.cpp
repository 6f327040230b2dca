#include "platform/metrics_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "posix/http_answer.h"

namespace platform::metrics {
namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The socket address of `endpoint`; its length, 0 when the address is none.
socklen_t socket_address(const Endpoint& endpoint, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    if (inet_pton(AF_INET, endpoint.address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(endpoint.port);
        return sizeof *v4;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET6, endpoint.address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(endpoint.port);
        return sizeof *v6;
    }
    return 0;
}

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until `fd` is ready for `events`; false when the deadline passed, the listener is
// stopping (`wake` readable) or the socket failed.
bool wait_ready(int fd, short events, int wake, Clock::time_point deadline) {
    for (;;) {
        int ms = remaining_ms(deadline);
        if (ms == 0) return false;
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int n = poll(fds, 2, ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || fds[1].revents) return false;
        // A hang-up or an error is ready too: the recv or send then says what it is.
        return fds[0].revents != 0;
    }
}

}  // namespace

struct Server::State {
    Fd listener;
    Fd wake_read, wake_write;  // written once to stop the thread
    std::uint16_t port = 0;
    int client_timeout_ms = kClientTimeoutMs;
    std::mutex mutex;
    std::shared_ptr<const Document> document = std::make_shared<Document>();
    std::jthread thread;

    std::shared_ptr<const Document> current() {
        std::lock_guard lock(mutex);
        return document;
    }

    // Reads the request's head within the deadline; what the client sent so far otherwise.
    std::string read_head(int client, Clock::time_point deadline, bool& complete) {
        std::string head;
        char buffer[2048];
        complete = false;
        while (head.size() <= kMaxRequestBytes) {
            if (!wait_ready(client, POLLIN, wake_read.fd, deadline)) return head;
            ssize_t n = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return head;
            head.append(buffer, static_cast<std::size_t>(n));
            if (head_complete(head)) {
                complete = true;
                return head;
            }
        }
        return head;  // too long: answered as such
    }

    // Writes `reply` within the deadline; a client that went away ends no process of ours.
    void write_all(int client, const std::string& reply, Clock::time_point deadline) {
        std::size_t sent = 0;
        while (sent < reply.size()) {
            if (!wait_ready(client, POLLOUT, wake_read.fd, deadline)) return;
            ssize_t n =
                send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    void serve_client(int client) {
        auto deadline = Clock::now() + std::chrono::milliseconds(client_timeout_ms);
        bool complete = false;
        std::string head = read_head(client, deadline, complete);
        if (!complete && head.size() <= kMaxRequestBytes) return;  // silent, slow or gone
        write_all(client, http_answer(head, complete, *current()), deadline);
        shutdown(client, SHUT_WR);
    }

    void run() {
        for (;;) {
            pollfd fds[2] = {{listener.fd, POLLIN, 0}, {wake_read.fd, POLLIN, 0}};
            int n = poll(fds, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            Fd client(accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.fd >= 0) serve_client(client.fd);
        }
    }
};

std::optional<Endpoint> parse_endpoint(std::string_view text, std::string& error) {
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == text.size()) {
        error = "\"" + std::string(text) + "\" is no ADDRESS:PORT (127.0.0.1:9464, [::1]:9464)";
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string_view::npos) {
        error =
            "an IPv6 address goes in brackets: [" + std::string(host) + "]:" + std::string(port);
        return std::nullopt;
    }
    unsigned long number = 0;
    for (char c : port) {
        if (c < '0' || c > '9' || number > 65535) {
            number = 65536;
            break;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (port.size() > 5 || number > 65535) {
        error = "the port \"" + std::string(port) + "\" is no number from 0 to 65535";
        return std::nullopt;
    }
    Endpoint endpoint{std::string(host), static_cast<std::uint16_t>(number)};
    sockaddr_storage address;
    if (socket_address(endpoint, address) == 0) {
        error = "\"" + endpoint.address + "\" is no numeric IPv4 or IPv6 address";
        return std::nullopt;
    }
    return endpoint;
}

Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Server> Server::start(const Endpoint& endpoint, std::string& error,
                                      int client_timeout_ms) {
    sockaddr_storage address;
    socklen_t length = socket_address(endpoint, address);
    if (length == 0) {
        error = "\"" + endpoint.address + "\" is no numeric IPv4 or IPv6 address";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->client_timeout_ms = client_timeout_ms;
    state->listener = Fd(socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (state->listener.fd < 0) {
        error = errno_text("socket");
        return nullptr;
    }
    int on = 1;
    // A port left in TIME_WAIT by the last run can be bound again at once.
    setsockopt(state->listener.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.ss_family == AF_INET6)  // "::" means IPv6 only, as given
        setsockopt(state->listener.fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    std::string where =
        (address.ss_family == AF_INET6 ? "[" + endpoint.address + "]" : endpoint.address) + ":" +
        std::to_string(endpoint.port);
    if (bind(state->listener.fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(state->listener.fd, 16) != 0) {
        error = errno_text(("cannot listen on " + where).c_str());
        return nullptr;
    }
    sockaddr_storage bound;
    socklen_t bound_length = sizeof bound;
    getsockname(state->listener.fd, reinterpret_cast<sockaddr*>(&bound), &bound_length);
    state->port =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        error = errno_text("pipe");
        return nullptr;
    }
    state->wake_read = Fd(wake[0]);
    state->wake_write = Fd(wake[1]);
    try {
        state->thread = std::jthread([s = state.get()] { s->run(); });
    } catch (const std::system_error& e) {
        error = std::string("no thread for the listener: ") + e.what();
        return nullptr;
    }
    return std::unique_ptr<Server>(new Server(std::move(state)));
}

Server::~Server() {
    char byte = 0;
    while (write(state_->wake_write.fd, &byte, 1) < 0 && errno == EINTR) {
    }
    if (state_->thread.joinable()) state_->thread.join();
}

std::uint16_t Server::port() const {
    return state_->port;
}

void Server::publish(std::string document, std::string content_type) {
    auto next =
        std::make_shared<const Document>(Document{std::move(document), std::move(content_type)});
    std::lock_guard lock(state_->mutex);
    state_->document = std::move(next);
}

}  // namespace platform::metrics
