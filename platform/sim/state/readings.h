// Where the machine's hardware gets its readings. Every reader (the drivers, the power manager,
// WMI, the lab's panel) brings the readings it is about to look at up to now here, with the
// hardware locked, and then reads them from the state, as the hardware would show them:
//   processors    each processor's `temperature_c` (its digital readout is `tjmax_c` less it),
//                 `tm_active`, `idle_state` (its C-state) and `load`; its frequency is asked
//                 of the source by reading_mhz();
//   zones         each zone's `temperature_c`;
//   power supply  `ac_power` and the battery (`power`).
// The thermal model is the source a machine has today; another (a machine backed by the host's
// own sensors) is a second table of the same functions, chosen by the machine room, and nothing
// that reads changes. A pinned reading (`forced_*`, set from the lab) wins over every source.
#pragma once

#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

// What a reader is about to look at; a source may bring only those up to now.
enum Readings : unsigned {
    kProcessorReadings = 1u << 0,
    kZoneReadings = 1u << 1,
    kPowerSupplyReadings = 1u << 2,
    kAllReadings = kProcessorReadings | kZoneReadings | kPowerSupplyReadings,
};

struct ReadingSource {
    // Brings `what` up to now in the state; the caller holds the hardware's lock.
    void (*refresh)(HardwareState& hw, unsigned what);
    // What the processor runs at now (not pinned).
    std::uint32_t (*mhz)(const HardwareState& hw, const ProcessorState& p);
    // Whether the processor's Thermal Monitor throttles it now (not pinned).
    bool (*thermal_monitor)(const HardwareState& hw, const ProcessorState& p);
    // A workload process recorded or let go of its processor; the caller holds the lock.
    void (*workloads_changed)(HardwareState& hw);
    // Engages or releases clock modulation (the whole register); false where the hardware
    // refuses, as a failed driver request. The caller holds the lock.
    bool (*set_clock_modulation)(HardwareState& hw, ProcessorState& p, std::uint64_t value);
};

// The source of the machine whose state `hw` is; defined by the machine room, which knows
// the sources.
const ReadingSource& machine_reading_source(const HardwareState& hw);

// Puts `source` in the place of every machine's own (null: each machine's own again). For the
// tests that watch what the readers ask.
void set_reading_source(const ReadingSource* source);

void refresh_readings(HardwareState& hw, unsigned what);
std::uint32_t reading_mhz(const HardwareState& hw, const ProcessorState& p);
bool reading_thermal_monitor(const HardwareState& hw, const ProcessorState& p);
void workloads_changed(HardwareState& hw);
bool set_clock_modulation(HardwareState& hw, ProcessorState& p, std::uint64_t value);

}  // namespace platform::sim
