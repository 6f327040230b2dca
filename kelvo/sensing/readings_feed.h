// What each poll of the monitor or the workload test read, and what the runs did, for the views
// that follow the readings live: the temperature graph and the console program's JSON lines.
// Listeners are called on the polling thread (or the GUI thread for a workload started by hand)
// and keep what they need under their own lock; a stopped run publishes nothing more.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One processor's readings of a poll, as the views show them.
struct FeedProcessor {
    std::uint32_t mhz = 0;
    std::optional<int> dts_c;  // none: no valid readout (beyond the sensor's range)
    bool thermal_monitor = false;
    std::uint32_t duty = 0;  // the clock-modulation duty value; 0 when not modulated
    int idle_state = -1;     // the OS's current idle state (0 C0/C1, 1 C2, 2 C3); -1: not read
    bool operator==(const FeedProcessor&) const = default;
};

struct ZoneReading {
    std::string name;      // the zone's name as the OS gives it (system text)
    double temp_c = 0;     // 0 when the zone gives none
    double passive_c = 0;  // trip points; 0 when unset
    double critical_c = 0;
    bool operator==(const ZoneReading&) const = default;
};

// The fan as the machine reports it: "off", "running" or "failed", its speed and level where
// the machine tells them (level 0 the fastest of `levels`).
struct FanReading {
    std::string state;
    std::optional<std::uint32_t> rpm;
    std::optional<std::int32_t> level;
    std::optional<std::uint32_t> levels;
    bool operator==(const FanReading&) const = default;
};

struct Readings {
    std::uint64_t tick_ms = 0;             // the machine's monotonic clock
    int hour = 0, minute = 0, second = 0;  // local time, as the log rows stamp it
    int tjmax_c = 0;
    std::vector<FeedProcessor> processors;
    std::vector<ZoneReading> zones;  // empty when the zones were not read this poll
    int selected_zone = -1;          // index in `zones` of the zone the main window shows
    std::optional<FanReading> fan;   // none: the machine tells of no fan
};

enum class FeedEventKind {
    MonitorStarted,
    MonitorStopped,
    TestStarted,
    TestStopped,
    LevelStarted,  // a workload level started on `processor` (-1: both)
    LevelStopped,
    ThrottleFound,  // the test found throttling at level `label`
};

// The mechanism that slowed a level's processors, as the machine tells it: "Thermal Monitor",
// "passive cooling", ...; "none"; "unknown" where the machine cannot tell (then no temperature
// nor time). The temperature and the machine's clock as the slowing began.
struct ThrottleMechanism {
    std::string reason = "unknown";
    std::optional<double> temperature_c;
    std::optional<double> machine_s;
    bool operator==(const ThrottleMechanism&) const = default;
};

struct FeedEvent {
    FeedEventKind kind = FeedEventKind::MonitorStarted;
    std::uint64_t tick_ms = 0;
    std::string label;                        // the workload level's name, when it is about one
    int processor = -1;                       // -1: both processors, or not about one
    std::optional<double> machine_s;          // the machine's own clock, where it has one
    std::optional<ThrottleMechanism> reason;  // why, for ThrottleFound
};

class ReadingsListener {
public:
    virtual ~ReadingsListener() = default;
    virtual void OnReadings(const Readings& readings) = 0;
    virtual void OnEvent(const FeedEvent& event) = 0;
};

// The listener is kept until removed; removing waits for a call in progress to return.
void AddReadingsListener(std::shared_ptr<ReadingsListener> listener);
void RemoveReadingsListener(const ReadingsListener* listener);

void PublishReadings(const Readings& readings);
void PublishEvent(FeedEventKind kind, std::string label = {}, int processor = -1,
                  std::optional<ThrottleMechanism> reason = std::nullopt);

// Why the processors a level loads (`processor`, -1: every one of `processors`) were slowed: of
// their latest spells, the first to begin at or after `since_s` on the machine's clock (the
// level's start), else the first of any; "unknown" where the machine cannot tell.
ThrottleMechanism LevelThrottleMechanism(int processor, std::uint32_t processors,
                                         std::optional<double> since_s);

// A poll's readings with the time stamps, TjMax and a processor entry for each processor
// polled; the zones as last read by the caller (hold no zone lock).
Readings NewReadings(std::uint32_t processors);
void AddZoneReadings(Readings& readings);

void ResetReadingsFeed();
