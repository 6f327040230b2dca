// The metrics listener over real sockets: what it answers, and that no client, however slow,
// malformed or gone, holds it up or ends the process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "platform/metrics_server.h"

namespace {

using platform::metrics::Endpoint;
using platform::metrics::Server;

// A client of the listener on 127.0.0.1.
class Client {
public:
    explicit Client(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { close(fd_); }
    bool connected() const { return connected_; }
    void Send(const std::string& bytes) {
        ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything until the listener closes the connection (bounded, so a hang fails the test).
    std::string Reply() {
        std::string out;
        char buffer[4096];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20000) != 1) return out + "<no end>";
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return out;
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    void EndRequest() { shutdown(fd_, SHUT_WR); }  // a client that says it has no more to send
    bool ReadSome() {                              // the answer has begun
        char buffer[16];
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 20000) == 1 && recv(fd_, buffer, sizeof buffer, 0) > 0;
    }
    void Reset() {  // gone at once, the way a killed scraper goes
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }

private:
    int fd_;
    bool connected_ = false;
};

std::string StatusLine(const std::string& reply) {
    return reply.substr(0, reply.find("\r\n"));
}

std::string Body(const std::string& reply) {
    auto at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "" : reply.substr(at + 4);
}

class MetricsServer : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server_ = Server::start({"127.0.0.1", 0}, error, 300);
        ASSERT_TRUE(server_) << error;
        ASSERT_NE(server_->port(), 0);
        server_->publish("# TYPE a gauge\na 1\n# EOF\n");
    }
    std::string Ask(const std::string& request) {
        Client c(server_->port());
        EXPECT_TRUE(c.connected());
        c.Send(request);
        return c.Reply();
    }
    std::unique_ptr<Server> server_;
};

TEST(MetricsEndpoint, AddressesAreTakenOrRefusedWithTheReason) {
    struct Case {
        const char* text;
        std::optional<Endpoint> endpoint;
        const char* reason;
    };
    const Case cases[] = {
        {"127.0.0.1:9464", Endpoint{"127.0.0.1", 9464}, ""},
        {"0.0.0.0:0", Endpoint{"0.0.0.0", 0}, ""},
        {"[::1]:65535", Endpoint{"::1", 65535}, ""},
        {"127.0.0.1", std::nullopt, "is no ADDRESS:PORT"},
        {"127.0.0.1:", std::nullopt, "is no ADDRESS:PORT"},
        {"127.0.0.1:65536", std::nullopt, "no number from 0 to 65535"},
        {"127.0.0.1:99999999999999999999", std::nullopt, "no number from 0 to 65535"},
        {"127.0.0.1:-1", std::nullopt, "no number from 0 to 65535"},
        {"127.0.0.1:9x", std::nullopt, "no number from 0 to 65535"},
        {"localhost:9464", std::nullopt, "no numeric IPv4 or IPv6 address"},
        {"::1:9464", std::nullopt, "goes in brackets"},
        {"", std::nullopt, "is no ADDRESS:PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(platform::metrics::parse_endpoint(c.text, error), c.endpoint);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(MetricsServer, GetMetricsAnswersTheLatestDocumentAndNothingElseIsServed) {
    std::string reply = Ask("GET /metrics HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(StatusLine(reply), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("\r\nContent-Type: application/openmetrics-text; version=1.0.0; "
                         "charset=utf-8\r\n"),
              std::string::npos)
        << reply;
    EXPECT_NE(reply.find("\r\nContent-Length: 25\r\n"), std::string::npos) << reply;
    EXPECT_EQ(Body(reply), "# TYPE a gauge\na 1\n# EOF\n");

    server_->publish("# EOF\n", "text/plain; version=0.0.4");
    reply = Ask("GET /metrics?x=1 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(StatusLine(reply), "HTTP/1.1 200 OK");
    EXPECT_EQ(Body(reply), "# EOF\n");

    const std::pair<const char*, const char*> refused[] = {
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /metricsx HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"hello\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& [request, status] : refused) {
        SCOPED_TRACE(request);
        reply = Ask(request);
        EXPECT_EQ(StatusLine(reply), status);
        EXPECT_EQ(Body(reply).find("# EOF"), std::string::npos);
    }
}

TEST_F(MetricsServer, AnOverlongRequestIsRefusedWithoutReadingItAll) {
    Client c(server_->port());
    ASSERT_TRUE(c.connected());
    c.Send("GET /metrics HTTP/1.1\r\nX: " +
           std::string(platform::metrics::kMaxRequestBytes + 100, 'a'));
    EXPECT_EQ(StatusLine(c.Reply()), "HTTP/1.1 431 Request Header Fields Too Large");
}

// A silent client and a half request are let go at the timeout; the next client is served.
TEST_F(MetricsServer, SlowClientsAreLetGoAndTheNextOneIsServed) {
    Client silent(server_->port());
    Client half(server_->port());
    ASSERT_TRUE(silent.connected() && half.connected());
    half.Send("GET /metr");
    EXPECT_EQ(silent.Reply(), "") << "closed without an answer";
    EXPECT_EQ(half.Reply(), "");
    EXPECT_EQ(StatusLine(Ask("GET /metrics HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
}

// With SIGPIPE at its default a write to a client that went away would end this process.
TEST_F(MetricsServer, AClientThatGoesAwayEndsNothing) {
    auto previous = signal(SIGPIPE, SIG_DFL);
    std::string big(4 << 20, 'x');
    server_->publish(big);
    for (int i = 0; i < 5; ++i) {
        Client c(server_->port());
        ASSERT_TRUE(c.connected());
        c.Send("GET /metrics HTTP/1.1\r\n\r\n");
        c.EndRequest();
        ASSERT_TRUE(c.ReadSome());  // the listener writes on once the client is gone
        c.Reset();
    }
    server_->publish("# EOF\n");
    EXPECT_EQ(Body(Ask("GET /metrics HTTP/1.1\r\n\r\n")), "# EOF\n");
    signal(SIGPIPE, previous);
}

TEST_F(MetricsServer, StoppingEndsAClientInProgress) {
    Client silent(server_->port());
    ASSERT_TRUE(silent.connected());
    std::string error;
    // A long timeout: only the stop can end this client while the test waits.
    auto slow = Server::start({"127.0.0.1", 0}, error, 600000);
    ASSERT_TRUE(slow) << error;
    Client waiting(slow->port());
    ASSERT_TRUE(waiting.connected());
    waiting.Send("GET /met");
    slow.reset();  // returns: the thread let the client go
    EXPECT_EQ(waiting.Reply(), "");
}

TEST(MetricsListen, ExactlyTheAddressGivenIsBoundAndATakenOneIsRefused) {
    std::string error;
    auto first = Server::start({"127.0.0.1", 0}, error);
    ASSERT_TRUE(first) << error;
    auto second = Server::start({"127.0.0.1", first->port()}, error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(first->port())),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("Address already in use"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(Server::start({"192.0.2.1", 0}, error)) << "no address of this machine";
    EXPECT_NE(error.find("cannot listen on 192.0.2.1:0"), std::string::npos) << error;

    // Bound to the loopback only: the port of another of this machine's addresses is closed.
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(9);
    inet_pton(AF_INET, "192.0.2.1", &out.sin_addr);
    sockaddr_in self{};
    socklen_t length = sizeof self;
    bool routed = connect(probe, reinterpret_cast<sockaddr*>(&out), sizeof out) == 0 &&
                  getsockname(probe, reinterpret_cast<sockaddr*>(&self), &length) == 0 &&
                  self.sin_addr.s_addr != htonl(INADDR_LOOPBACK);
    close(probe);
    if (!routed) GTEST_SKIP() << "this host has no address beside the loopback";
    int c = socket(AF_INET, SOCK_STREAM, 0);
    self.sin_port = htons(first->port());
    EXPECT_NE(connect(c, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
    close(c);
}

}  // namespace
