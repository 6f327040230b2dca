// The machine's controls for tests and demonstrations: readings pinned by hand, the power
// source, and what each processor and thermal zone reads now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/sim/profile.h"

namespace platform::sim {

enum class Reading { Dts, Frequency, ThermalMonitor, Duty };
PLATFORM_API std::optional<Reading> parse_reading(const std::string& name);  // dts, freq, tm, duty

PLATFORM_API bool force_reading(std::uint32_t processor, Reading reading, std::int32_t value);
PLATFORM_API void clear_forced_readings();

enum class AcPower { On, Off, Fail };
PLATFORM_API bool set_ac_power(AcPower power);

// What first slowed a processor under load: its cause ("Thermal Monitor", ...; empty: nothing
// yet), the die's temperature and the model seconds since power-on then.
struct SpellReading {
    std::string cause;
    double temperature_c = 0, model_s = -1;
};

struct ProcessorReadings {
    std::uint32_t index;
    double temperature_c;
    std::uint32_t readout;  // degrees below TjMax
    std::uint32_t tjmax_c;
    std::uint32_t mhz;
    std::uint32_t duty;  // the clock-modulation register
    bool thermal_monitor_active;
    std::uint32_t idle_state;
    double load;
    std::vector<std::string> forced;     // names of the pinned readings
    std::vector<std::string> workloads;  // "pid (level N)" of the workload programs pinned here
    std::string limited_by;  // why the frequency is what it is: "top point", "idle", ...
    // Model seconds since power-on when it first got busy and first ran slower than its top
    // point while busy; -1: not yet.
    double first_busy_s, first_throttle_s;
    // Since power-on, and in the latest busy spell (from when it got busy until it idles again).
    SpellReading first_spell, latest_spell;
};
PLATFORM_API std::vector<ProcessorReadings> processor_readings();

struct ZoneReadings {
    std::uint32_t index;
    std::string name;
    double temperature_c;
    double passive_share;  // the share of their top point passive cooling lets its processors run
};
PLATFORM_API std::vector<ZoneReadings> zone_readings();

// A scripted change that waits for its model time (a profile's [[event]] or one played).
struct WaitingEvent {
    double at_s;         // model seconds since power-on
    std::string change;  // as a profile writes it: fan = "failed", ambient_c = 40.0, ...
};

// The machine's cooling and model time now.
struct CoolingReadings {
    double model_s;  // model seconds since power-on
    double acceleration;
    double ambient_c;
    std::int32_t fan_level;  // -1: off; 0 is the fastest
    std::uint32_t fan_levels;
    bool fan_failed;
    bool fan_switched;  // a zone's active trip points switch it; else it runs at its fastest
    double vent_factor;
    double cooling_c_per_w;      // heat sink to ambient now
    double holding_share;        // the slowing that keeps the fan off in passive cooling mode
    std::vector<double> sink_c;  // each package's heat sink
    std::uint32_t events_waiting;
    std::vector<WaitingEvent> events;  // those waiting, earliest first
    double fan_rpm = 0;  // the speed the embedded controller runs it at; 0: off or failed
};
PLATFORM_API std::optional<CoolingReadings> cooling_readings();

// A scripted change that has applied. Events are numbered from 1 in the order they applied
// since power-on.
struct PlayedEvent {
    std::uint32_t number;
    double at_s;  // model seconds since power-on when it applied
    EventProfile::Kind kind;
    double value;        // as EventProfile's
    std::string change;  // as a profile writes it: fan = "failed", ambient_c = 40.0, ...
};

// How many events have applied since power-on; 0 when the machine is off. Cheap enough for
// every poll: one look at a counter, no lock, the model not advanced.
PLATFORM_API std::uint32_t played_event_count();

struct PlayedEvents {
    std::uint32_t count;  // as played_event_count()
    double model_s;       // the time the model has reached (this call does not advance it)
    double acceleration;  // model seconds per wall-clock second
    // Those numbered above `since`, earliest first; the machine keeps only the last 16, so
    // fewer than count - since when more applied in between.
    std::vector<PlayedEvent> events;
};
PLATFORM_API std::optional<PlayedEvents> played_events(std::uint32_t since);

// Schedules the events at their times after the model's now; false when the machine is off or
// has no room for them all.
PLATFORM_API bool play_events(const std::vector<EventProfile>& events);

}  // namespace platform::sim
