// A plain HTTP GET to a listener on this host, for the tests of the metrics listener and of
// the programs that serve it. Bounded: a listener that never answers fails the test, not hangs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace kelvo_test {

struct HttpReply {
    std::string status_line, headers, body;
};

inline std::optional<HttpReply> http_get(const std::string& address, int port,
                                         const std::string& target, int timeout_ms = 10000) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return std::nullopt;
    }
    std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: " + address + "\r\nConnection: close\r\n\r\n";
    std::string reply;
    bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(request.size());
    char buffer[8192];
    while (ok) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) != 1) {
            ok = false;
            break;
        }
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    auto line_end = reply.find("\r\n"), head_end = reply.find("\r\n\r\n");
    if (!ok || line_end == std::string::npos || head_end == std::string::npos) return std::nullopt;
    return HttpReply{reply.substr(0, line_end), reply.substr(line_end + 2, head_end - line_end),
                     reply.substr(head_end + 4)};
}

// A port of 127.0.0.1 that was free a moment ago, for a program that binds its own.
inline int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

}  // namespace kelvo_test
