// A small HTTP listener that serves one document, the latest one published, to GET /metrics,
// for Prometheus and the like. One request at a time, on a thread of its own; it never calls
// back into the program: the program publishes a new document whenever it has read anew.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::metrics {

inline constexpr const char* kOpenMetricsType =
    "application/openmetrics-text; version=1.0.0; charset=utf-8";

// Where to listen: a numeric IPv4 address or a bracketed IPv6 one, and a port (0: any free one).
struct Endpoint {
    std::string address;  // "127.0.0.1", "::1" (without its brackets)
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

// "127.0.0.1:9464", "0.0.0.0:9464", "[::1]:9464"; nullopt with `error` saying why it is none.
PLATFORM_API std::optional<Endpoint> parse_endpoint(std::string_view text, std::string& error);

// How long a client may take over its request, and over reading the answer, before it is let go.
inline constexpr int kClientTimeoutMs = 5000;
// A request's head (request line and headers) longer than this is refused.
inline constexpr std::size_t kMaxRequestBytes = 8192;

class PLATFORM_API Server {
public:
    // Binds exactly `endpoint` and serves until destroyed; null with `error` when the address
    // cannot be bound (taken, not this machine's, refused). A client is let go once it has
    // taken `client_timeout_ms` over its request and its answer.
    static std::unique_ptr<Server> start(const Endpoint& endpoint, std::string& error,
                                         int client_timeout_ms = kClientTimeoutMs);
    ~Server();  // stops the listener, ends a client in progress and waits for the thread
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const;  // the port bound (the one chosen when 0 was asked)

    // What GET /metrics answers from now on; `content_type` names its format. Never waits for
    // a client being served.
    void publish(std::string document, std::string content_type = kOpenMetricsType);

    struct State;

private:
    explicit Server(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform::metrics
