// The processor API driver: per-processor set-up and release, the frequency a processor runs
// at, its Thermal Monitor, and the chipset's ACPI I/O base. Every per-processor request carries
// the 44-byte processor record; sizes are exact.
#include <cstring>

#include "sim/drivers/control_codes.h"
#include "sim/drivers/stand_in.h"
#include "sim/state/le_words.h"
#include "sim/state/readings.h"
#include "sim/state/registers.h"

namespace platform::sim {
namespace {

using namespace codes;

// One per-processor request as the driver gets it: the processor its record names.
struct Request {
    HardwareState& hw;
    ProcessorState& p;
    std::span<const std::uint8_t> in;
    std::span<std::uint8_t> out;
    std::uint32_t& returned;

    bool answer(std::uint32_t word) const {
        put32(out, 0, word);
        returned = kWordSize;
        return true;
    }
};

// The set-up: the counters this driver measures with.
bool set_up(const Request& r) {
    if (r.out.size() != kProcessorRecordSize) return false;
    std::memcpy(r.out.data(), r.in.data(), kProcessorRecordSize);
    put32(r.out, kRecordCounterMsr, reg::kCycleCounter);
    put32(r.out, kRecordMsr1, reg::kOperatingPointStatus);
    put32(r.out, kRecordMsr2, reg::kOperatingPointControl);
    r.p.zelka_set_up = 1;
    r.returned = kProcessorRecordSize;
    return true;
}

// What was set up, released.
bool release(const Request& r) {
    if (!r.out.empty() || !r.p.zelka_set_up) return false;
    r.p.zelka_set_up = 0;
    return true;
}

// The frequency, for a processor set up.
bool frequency(const Request& r) {
    if (r.out.size() != kWordSize || !r.p.zelka_set_up) return false;
    return r.answer(reading_mhz(r.hw, r.p));
}

bool monitor_enabled(const Request& r) {
    if (r.out.size() != kWordSize) return false;
    return r.answer(static_cast<std::uint32_t>(reg::kMiscThermalMonitor.get(r.p.msr_misc_enable)));
}

// Enabled, active now, then the thermal status word.
bool monitor_status(const Request& r) {
    if (r.out.size() != kMonitorStatusSize) return false;
    std::memset(r.out.data(), 0, kMonitorStatusSize);
    r.out[kStatusEnabled] =
        static_cast<std::uint8_t>(reg::kMiscThermalMonitor.get(r.p.msr_misc_enable));
    r.out[kStatusActive] = reading_thermal_monitor(r.hw, r.p) ? 1 : 0;
    put32(r.out, kStatusWord, static_cast<std::uint32_t>(r.p.msr_thermal_flags));
    r.returned = kMonitorStatusSize;
    return true;
}

struct Handler {
    std::uint32_t code;
    bool (*handle)(const Request&);
};

constexpr Handler kHandlers[] = {
    {kZelkaSetUp, set_up},
    {kZelkaRelease, release},
    {kZelkaFrequency, frequency},
    {kZelkaMonitorEnabled, monitor_enabled},
    {kZelkaMonitorStatus, monitor_status},
};

// The chipset's ACPI I/O base register (bit 0: I/O space): the one request without a record.
bool pm_base(const HardwareState& hw, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
             std::uint32_t& returned) {
    if (!in.empty() || out.size() != kWordSize) return false;
    put32(out, 0, hw.chipset.pm_base | static_cast<std::uint32_t>(reg::kPmBaseIoSpace.mask()));
    returned = kWordSize;
    return true;
}

bool handle_zelka(HardwareState& hw, std::uint32_t, std::uint32_t code,
                  std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                  std::uint32_t& returned) {
    returned = 0;
    refresh_readings(hw, kProcessorReadings);
    if (code == kZelkaPmBase) return pm_base(hw, in, out, returned);
    if (in.size() != kProcessorRecordSize) return false;
    std::uint32_t index = get32(in, kRecordCpuIndex);
    if (index >= hw.processor_count) return false;
    for (const Handler& h : kHandlers)
        if (h.code == code) return h.handle({hw, hw.processors[index], in, out, returned});
    return false;
}

}  // namespace

const StandIn kZelkaStandIn{"zelka", "\\\\.\\ZELKA", handle_zelka};

}  // namespace platform::sim
