// Serves the readings to Prometheus and the like while a run goes on: each poll renders what it
// read into a snapshot that a listener of the platform hands out to GET /metrics, so that the
// listener never reaches into the tool's state and a slow client never holds up a poll.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::metrics {
class Server;
}
class MetricsListener;

class MetricsExport {
public:
    // Listens at `address` ("127.0.0.1:9464", "[::1]:0") from now on; null with `error` when
    // the address is none or cannot be bound.
    static std::unique_ptr<MetricsExport> Start(const std::string& address, std::string& error);
    ~MetricsExport();  // stops following the readings, then the listener
    MetricsExport(const MetricsExport&) = delete;
    MetricsExport& operator=(const MetricsExport&) = delete;

    std::string Url() const;  // "http://127.0.0.1:9464/metrics", with the port bound

private:
    MetricsExport() = default;
    std::string host_;
    std::unique_ptr<platform::metrics::Server> server_;
    std::shared_ptr<MetricsListener> listener_;
};
