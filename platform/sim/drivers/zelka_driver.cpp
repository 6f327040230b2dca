// The processor API driver: per-processor set-up and release, the frequency a processor runs
// at, its Thermal Monitor, and the chipset's ACPI I/O base. Every per-processor request carries
// the 44-byte processor record; sizes are exact.
#include <cstring>

#include "sim/drivers/stand_in.h"
#include "sim/le_words.h"
#include "sim/registers.h"
#include "sim/thermal_model.h"

namespace platform::sim {
namespace {

constexpr std::size_t kRecord = 44;
constexpr std::size_t kCpuIndex = 8, kCounterMsr = 20, kMsr1 = 24, kMsr2 = 28;

bool handle_zelka(HardwareState& hw, std::uint32_t, std::uint32_t code,
                  std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                  std::uint32_t& returned) {
    returned = 0;
    advance_model(hw);
    if (code == 0x80312018) {  // the chipset's ACPI I/O base register (bit 0: I/O space)
        if (!in.empty() || out.size() != 4) return false;
        put32(out, 0, hw.chipset.pm_base | static_cast<std::uint32_t>(reg::kPmBaseIoSpace.mask()));
        returned = 4;
        return true;
    }
    if (in.size() != kRecord) return false;
    std::uint32_t index = get32(in, kCpuIndex);
    if (index >= hw.processor_count) return false;
    ProcessorState& p = hw.processors[index];
    switch (code) {
        case 0x80312004:  // set up: the counters this driver measures with
            if (out.size() != kRecord) return false;
            std::memcpy(out.data(), in.data(), kRecord);
            put32(out, kCounterMsr, reg::kCycleCounter);
            put32(out, kMsr1, reg::kOperatingPointStatus);
            put32(out, kMsr2, reg::kOperatingPointControl);
            p.zelka_set_up = 1;
            returned = kRecord;
            return true;
        case 0x80312008:  // release what was set up
            if (!out.empty() || !p.zelka_set_up) return false;
            p.zelka_set_up = 0;
            return true;
        case 0x8031200C:  // the frequency, for a processor set up
            if (out.size() != 4 || !p.zelka_set_up) return false;
            put32(out, 0, effective_mhz(hw, p));
            returned = 4;
            return true;
        case 0x80312010:  // the Thermal Monitor is enabled
            if (out.size() != 4) return false;
            put32(out, 0,
                  static_cast<std::uint32_t>(reg::kMiscThermalMonitor.get(p.msr_misc_enable)));
            returned = 4;
            return true;
        case 0x80312014: {  // status: enabled, active now, then the thermal status word
            if (out.size() != 16) return false;
            std::memset(out.data(), 0, 16);
            out[0] = static_cast<std::uint8_t>(reg::kMiscThermalMonitor.get(p.msr_misc_enable));
            out[1] = thermal_monitor_active(p) ? 1 : 0;
            put32(out, 4, static_cast<std::uint32_t>(p.msr_thermal_flags));
            returned = 16;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

const StandIn kZelkaStandIn{"zelka", "\\\\.\\ZELKA", handle_zelka};

}  // namespace platform::sim
