#include "sensing/readings_feed.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "platform/machine_report.h"
#include "platform/time.h"
#include "sensing/sensing_state.h"
#include "sensing/thermal_zones.h"
#include "shared/settings.h"
#include "shared/text_format.h"

namespace {

// Publishing holds the lock shared, so that removing a listener waits for its calls to end.
std::shared_mutex g_FeedLock;
std::vector<std::shared_ptr<ReadingsListener>> g_Listeners;

template <class F>
void ForEachListener(F f) {
    std::shared_lock lock(g_FeedLock);
    for (const auto& listener : g_Listeners) f(*listener);
}

}  // namespace

void AddReadingsListener(std::shared_ptr<ReadingsListener> listener) {
    if (!listener) return;
    std::unique_lock lock(g_FeedLock);
    // There is no check for duplicates: a listener added twice is called twice, and one removal
    // drops both entries.
    g_Listeners.push_back(std::move(listener));
}

void RemoveReadingsListener(const ReadingsListener* listener) {
    std::unique_lock lock(g_FeedLock);
    std::erase_if(g_Listeners, [&](const auto& l) { return l.get() == listener; });
}

void PublishReadings(const Readings& readings) {
    ForEachListener([&](ReadingsListener& l) { l.OnReadings(readings); });
}

void PublishEvent(FeedEventKind kind, std::string label, int processor,
                  std::optional<ThrottleMechanism> reason) {
    FeedEvent event{kind,      platform::time::tick_count_ms(),   std::move(label),
                    processor, platform::machine_clock_seconds(), std::move(reason)};
    ForEachListener([&](ReadingsListener& l) { l.OnEvent(event); });
}

Readings NewReadings(std::uint32_t processors) {
    Readings r;
    r.tick_ms = platform::time::tick_count_ms();
    auto t = platform::time::local_time();
    r.hour = t.hour, r.minute = t.minute, r.second = t.second;
    r.tjmax_c = g_TjMax;
    r.processors.resize(processors);
    if (auto fan = platform::machine_fan())
        r.fan = FanReading{fan->state, fan->rpm, fan->level, fan->levels};
    return r;
}

void AddZoneReadings(Readings& readings) {
    std::lock_guard lock(g_ThermalZonesLock);
    std::uint32_t present = ZonesPresent();
    readings.zones.clear();
    for (std::uint32_t k = 0; k < present; ++k) {
        const ThermalZoneRecord& z = g_ThermalZones[k];
        // The helpers give tenths of a degree: 573 becomes 57.3.
        readings.zones.push_back({FieldText(z.ZoneName), ZoneTenthsC(z.CurrentTemperature) / 10.0,
                                  PassiveTenthsC(z.PassiveTripPoint) / 10.0,
                                  ZoneTenthsC(z.CriticalTripPoint) / 10.0});
    }
    // A selection beyond the zones present becomes -1, so that views never index past the end of
    // `zones`.
    std::uint32_t selected = ThermalZoneIndex(ReadFlags(g_Settings.TestFlags));
    readings.selected_zone = selected < present ? static_cast<int>(selected) : -1;
}

ThrottleMechanism LevelThrottleMechanism(int processor, std::uint32_t processors,
                                         std::optional<double> since_s) {
    std::optional<ThrottleMechanism> first, first_since, told;
    for (std::uint32_t i = 0; i < processors; ++i) {
        if (processor >= 0 && i != static_cast<std::uint32_t>(processor)) continue;
        auto r = platform::machine_throttle_reason(i);
        ThrottleMechanism m{r.reason, r.temperature_c, r.model_s};
        if (!told) told = m;  // "none" or "unknown" where no processor tells more
        if (!m.machine_s) continue;
        if (!first || *m.machine_s < *first->machine_s) first = m;
        bool in_level = !since_s || *m.machine_s >= *since_s;
        if (in_level && (!first_since || *m.machine_s < *first_since->machine_s)) first_since = m;
    }
    if (first_since) return *first_since;
    if (first) return *first;
    return told.value_or(ThrottleMechanism{});
}

void ResetReadingsFeed() {
    std::unique_lock lock(g_FeedLock);
    g_Listeners.clear();
}
