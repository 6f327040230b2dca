// The support driver: ten control codes on the processors' registers, the chipset's processor
// block and the I/O ports. Sizes are exact; a request of another size is refused.
#include <cstring>

#include "platform/sim/lpt_capture.h"
#include "sim/chipset.h"
#include "sim/drivers/stand_in.h"
#include "sim/le_words.h"
#include "sim/port_hardware.h"
#include "sim/registers.h"
#include "sim/thermal_model.h"

namespace platform::sim {
namespace {

constexpr std::uint32_t kVersion = 0x00020005;  // 2.5

std::uint64_t readout(const ProcessorState& p) {
    if (p.forced_dts >= 0) return reg::kStatusReadout.of(static_cast<std::uint32_t>(p.forced_dts));
    double below = p.tjmax_c - p.temperature_c;
    int degrees = below < 0 ? 0 : below > 127 ? 127 : static_cast<int>(below);
    return reg::kStatusReadout.of(static_cast<std::uint32_t>(degrees));
}

// Thermal status: the readout and its valid bit, with the flags as the machine has them.
std::uint32_t thermal_status(const ProcessorState& p) {
    return static_cast<std::uint32_t>(readout(p) | reg::kStatusValid.mask() | p.msr_thermal_flags);
}

std::uint64_t read_msr(const ProcessorState& p, std::uint32_t msr) {
    switch (msr) {
        case reg::kClockModulation:
            return p.msr_clock_modulation;
        case reg::kThermalInterrupt:
            return p.msr_thermal_interrupt;
        case reg::kThermalStatus:
            return thermal_status(p);
        case reg::kPlatformId:
            return p.msr_platform_id;
        case reg::kMiscEnable:
            return p.msr_misc_enable;
        default:
            return 0;  // unmapped registers read as zero
    }
}

constexpr std::size_t kRecord = 68, kProcessorSub = 12, kChipsetSub = 36, kEnabled = 60,
                      kNumber = 64;

// Offsets inside a 24-byte throttle sub-record.
constexpr std::size_t kBlock = 0, kRegister = 4, kValue = 8, kDutyOffset = 12, kDutyWidth = 16,
                      kMask = 20;

// The bits a write keeps: all but the duty field and the throttling enable. The two masks are
// added, so a duty field that reaches the enable carries into the bit above it.
std::uint32_t mask_of(std::uint32_t offset, std::uint32_t width) {
    std::uint64_t cleared = reg::Field{offset, width}.mask() + reg::kControlThrottleEnable.mask();
    return ~static_cast<std::uint32_t>(cleared);
}

// The throttle sub-record of the chipset's processor block, as its configuration names it.
void fill_block(const ChipsetState& c, std::span<std::uint8_t> sub) {
    std::uint32_t port = processor_block_port(c);
    put32(sub, kBlock, port);
    put32(sub, kRegister, port);
    put32(sub, kValue, read_port(c, port));
    put32(sub, kDutyOffset, c.duty_offset);
    put32(sub, kDutyWidth, c.duty_width);
    put32(sub, kMask, mask_of(c.duty_offset, c.duty_width));
}

bool handle_kelvo(HardwareState& hw, std::uint32_t processor, std::uint32_t code,
                  std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                  std::uint32_t& returned) {
    returned = 0;
    advance_model(hw);
    auto cpu = [&](std::uint32_t n) -> ProcessorState* {
        return n < hw.processor_count ? &hw.processors[n] : nullptr;
    };
    switch (code) {
        case 0x222004:  // version
            if (!in.empty() || out.size() != 4) return false;
            put32(out, 0, kVersion);
            returned = 4;
            return true;
        case 0x222010:    // DTS information: the thermal interrupt configuration
        case 0x222038: {  // DTS readout: the thermal status
            if (in.size() != 4 || out.size() != 4) return false;
            ProcessorState* p = cpu(get32(in, 0));
            if (!p) return false;
            put32(out, 0,
                  code == 0x222010 ? static_cast<std::uint32_t>(p->msr_thermal_interrupt)
                                   : thermal_status(*p));
            returned = 4;
            return true;
        }
        case 0x222018: {  // a function on bus 0 with this id, able to modulate
            if (in.size() != 4 || out.size() != 1) return false;
            const ChipsetState& c = hw.chipset;
            bool found =
                read_config(c, config_address(0, c.pci_device, c.pci_function, 0)) == get32(in, 0);
            out[0] = found && c.modulation ? 1 : 0;
            returned = 1;
            return true;
        }
        case 0x22201C: {  // the processor block from the ACPI I/O base at a configuration address
            if (in.size() != 4 || out.size() != 24) return false;
            std::uint32_t address = get32(in, 0);
            if (!is_pm_base_register(hw.chipset, address) ||
                !reg::kPmBaseIoSpace.set_in(read_config(hw.chipset, address)))
                return false;
            fill_block(hw.chipset, out);
            returned = 24;
            return true;
        }
        case 0x222020:    // default throttling
        case 0x222024: {  // current throttling
            if (in.size() != kRecord || out.size() != kRecord) return false;
            std::uint8_t record[kRecord];
            std::memcpy(record, in.data(), kRecord);
            std::span<std::uint8_t> r(record, kRecord);
            ProcessorState* p = cpu(get32(r, kNumber));
            if (!p) return false;
            // The chipset's block is the port the request names; the rest of it is the caller's.
            std::uint32_t port = get32(r, kChipsetSub + kBlock);
            put32(r, kChipsetSub + kRegister, port);
            put32(r, kChipsetSub + kValue, read_port(hw.chipset, port));
            put32(r, kProcessorSub + kRegister, reg::kClockModulation);
            if (code == 0x222020) {
                put32(r, kProcessorSub + kDutyOffset, reg::kModulationDuty.shift);
                put32(r, kProcessorSub + kDutyWidth, reg::kModulationDuty.width);
            }
            if (get32(r, kEnabled) == 1)
                put32(r, kProcessorSub + kValue,
                      p->forced_duty >= 0 ? static_cast<std::uint32_t>(p->forced_duty)
                                          : static_cast<std::uint32_t>(p->msr_clock_modulation));
            std::memcpy(out.data(), record, kRecord);
            returned = kRecord;
            return true;
        }
        case 0x222028: {  // set throttling on the chosen mechanism
            if (in.size() != kRecord || !out.empty()) return false;
            ProcessorState* p = cpu(get32(in, kNumber));
            if (!p) return false;
            if (get32(in, kEnabled) == 1) {
                std::uint32_t mask = get32(in, kProcessorSub + kMask);
                std::uint32_t value = get32(in, kProcessorSub + kValue);
                p->msr_clock_modulation = (p->msr_clock_modulation & mask) | (value & ~mask);
            } else {
                // An I/O write to the port the request names; only the processor block, which is
                // the package's, takes it.
                write_port(hw.chipset, get32(in, kChipsetSub + kBlock),
                           get32(in, kChipsetSub + kValue));
            }
            return true;
        }
        case 0x222030: {  // one-byte port write: a parallel port's data register takes the low byte
            if (in.size() != 12 || !out.empty() || in[0] != 1) return false;
            std::uint32_t port = get32(in, 4);
            if (parallel_port_at(hw, port))
                capture_lpt_byte(port, static_cast<std::uint8_t>(get32(in, 8)));
            return true;
        }
        case 0x222034: {  // read an MSR: DataA the lower half, DataB the upper half
            if (in.size() != 12 || out.size() != 12) return false;
            std::uint32_t msr = get32(in, 0);
            std::uint64_t value =
                read_msr(hw.processors[processor < hw.processor_count ? processor : 0], msr);
            put32(out, 0, msr);
            put32(out, 4, static_cast<std::uint32_t>(value));
            put32(out, 8, static_cast<std::uint32_t>(value >> 32));
            returned = 12;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

const StandIn kKelvoStandIn{"kelvo", "\\\\.\\kelvo", handle_kelvo};

}  // namespace platform::sim
