#include "app/metrics_export.h"

#include <mutex>

#include "app/machine_names.h"
#include "app/metrics_text.h"
#include "platform/codepage.h"
#include "platform/metrics_server.h"
#include "platform/sim/controls.h"
#include "sensing/readings_feed.h"

namespace {

std::string Utf8(const std::string& system) {
    return platform::cp1252_to_utf8(system);
}

std::optional<MetricsFan> ReadFan() {
    auto cooling = platform::sim::cooling_readings();
    if (!cooling || cooling->sink_c.empty() || cooling->fan_levels == 0) return std::nullopt;
    return MetricsFan{cooling->fan_failed, cooling->fan_level, cooling->fan_levels};
}

}  // namespace

// Keeps the snapshot up to date from the readings feed (on the polling thread) and publishes
// it, rendered, at each poll and event.
class MetricsListener : public ReadingsListener {
public:
    MetricsListener(platform::metrics::Server& server, MetricsSnapshot labels)
        : server_(server), snapshot_(std::move(labels)) {
        server_.publish(OpenMetricsText(snapshot_));
    }

    void OnReadings(const Readings& readings) override {
        std::lock_guard hold(lock_);
        MetricsSnapshot& s = snapshot_;
        ++s.polls;
        s.tjmax_c = readings.tjmax_c;
        s.processors.resize(readings.processors.size());
        for (std::size_t i = 0; i < readings.processors.size(); ++i) {
            const FeedProcessor& p = readings.processors[i];
            MetricsProcessor& m = s.processors[i];
            if (p.thermal_monitor && !m.thermal_monitor) ++m.thermal_monitor_engaged;
            if (p.duty != 0 && m.duty == 0) ++m.modulation_engaged;
            m.mhz = p.mhz;
            m.dts_c = p.dts_c;
            m.idle_state = p.idle_state >= 0 ? std::optional<int>(p.idle_state) : std::nullopt;
            m.thermal_monitor = p.thermal_monitor;
            m.duty = p.duty;
        }
        if (!readings.zones.empty()) {  // the zones are kept when a poll did not read them
            s.zones.clear();
            for (const auto& z : readings.zones)
                s.zones.push_back({Utf8(z.name), z.temp_c, z.passive_c, z.critical_c});
        }
        s.fan = ReadFan();
        Publish();
    }

    void OnEvent(const FeedEvent& event) override {
        std::lock_guard hold(lock_);
        auto& test = snapshot_.test;
        switch (event.kind) {
            case FeedEventKind::TestStarted:
                test.emplace().running = true;
                break;
            case FeedEventKind::TestStopped:
                if (test) test->running = false, test->level.reset();
                break;
            case FeedEventKind::LevelStarted:
                if (!test) test.emplace().running = true;
                test->level = Utf8(event.label);
                test->processors = event.processor;
                break;
            case FeedEventKind::LevelStopped:
                if (test) ++test->levels_completed, test->level.reset();
                break;
            case FeedEventKind::ThrottleFound:
                if (!test) test.emplace().running = true;
                ++test->levels_throttled;
                break;
            default:
                return;
        }
        Publish();
    }

private:
    void Publish() { server_.publish(OpenMetricsText(snapshot_)); }

    platform::metrics::Server& server_;
    std::mutex lock_;
    MetricsSnapshot snapshot_;
};

std::unique_ptr<MetricsExport> MetricsExport::Start(const std::string& address,
                                                    std::string& error) {
    auto endpoint = platform::metrics::parse_endpoint(address, error);
    if (!endpoint) return nullptr;
    std::unique_ptr<MetricsExport> e(new MetricsExport);
    e->server_ = platform::metrics::Server::start(*endpoint, error);
    if (!e->server_) return nullptr;
    e->host_ = endpoint->address.find(':') != std::string::npos ? "[" + endpoint->address + "]"
                                                                : endpoint->address;
    MetricsSnapshot labels;
    MachineNames names = CurrentMachineNames();
    labels.machine = std::move(names.machine);
    labels.profile = std::move(names.profile);
    e->listener_ = std::make_shared<MetricsListener>(*e->server_, std::move(labels));
    AddReadingsListener(e->listener_);
    return e;
}

MetricsExport::~MetricsExport() {
    if (listener_) RemoveReadingsListener(listener_.get());
    listener_.reset();
    server_.reset();
}

std::string MetricsExport::Url() const {
    return "http://" + host_ + ":" + std::to_string(server_->port()) + "/metrics";
}
