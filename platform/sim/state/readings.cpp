#include "sim/state/readings.h"

#include <atomic>

namespace platform::sim {
namespace {

std::atomic<const ReadingSource*> g_source{nullptr};

const ReadingSource& source_of(const HardwareState& hw) {
    const ReadingSource* chosen = g_source.load(std::memory_order_acquire);
    return chosen ? *chosen : machine_reading_source(hw);
}

}  // namespace

void set_reading_source(const ReadingSource* source) {
    g_source.store(source, std::memory_order_release);
}

void refresh_readings(HardwareState& hw, unsigned what) {
    source_of(hw).refresh(hw, what);
}

std::uint32_t reading_mhz(const HardwareState& hw, const ProcessorState& p) {
    if (p.forced_mhz >= 0) return static_cast<std::uint32_t>(p.forced_mhz);
    return source_of(hw).mhz(hw, p);
}

bool reading_thermal_monitor(const HardwareState& hw, const ProcessorState& p) {
    if (p.forced_tm >= 0) return p.forced_tm != 0;
    return source_of(hw).thermal_monitor(hw, p);
}

void workloads_changed(HardwareState& hw) {
    source_of(hw).workloads_changed(hw);
}

bool set_clock_modulation(HardwareState& hw, ProcessorState& p, std::uint64_t value) {
    return source_of(hw).set_clock_modulation(hw, p, value);
}

}  // namespace platform::sim
