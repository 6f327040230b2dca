// The support driver: ten control codes on the processors' registers, the chipset's processor
// block and the I/O ports. Sizes are exact; a request of another size is refused.
#include <cmath>
#include <cstring>

#include "platform/sim/lpt_capture.h"
#include "sim/acpi/chipset.h"
#include "sim/drivers/control_codes.h"
#include "sim/drivers/stand_in.h"
#include "sim/ports/port_hardware.h"
#include "sim/state/le_words.h"
#include "sim/state/readings.h"
#include "sim/state/registers.h"

namespace platform::sim {
namespace {

using namespace codes;

constexpr std::uint32_t kVersion = 0x00020005;  // 2.5

std::uint64_t readout(const ProcessorState& p) {
    if (p.forced_dts >= 0) return reg::kStatusReadout.of(static_cast<std::uint32_t>(p.forced_dts));
    if (std::isnan(p.temperature_c)) return 0;  // a host processor without a sensor
    double below = p.tjmax_c - p.temperature_c;
    int degrees = below < 0 ? 0 : below > 127 ? 127 : static_cast<int>(below);
    return reg::kStatusReadout.of(static_cast<std::uint32_t>(degrees));
}

// Thermal status: the readout and its valid bit, with the flags as the machine has them.
std::uint32_t thermal_status(const ProcessorState& p) {
    std::uint64_t valid =
        std::isnan(p.temperature_c) && p.forced_dts < 0 ? 0 : reg::kStatusValid.mask();
    return static_cast<std::uint32_t>(readout(p) | valid | p.msr_thermal_flags);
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

// The bits a write keeps: all but the duty field and the throttling enable. The two masks are
// added, so a duty field that reaches the enable carries into the bit above it.
std::uint32_t mask_of(std::uint32_t offset, std::uint32_t width) {
    std::uint64_t cleared = reg::Field{offset, width}.mask() + reg::kControlThrottleEnable.mask();
    return ~static_cast<std::uint32_t>(cleared);
}

// The throttle sub-record of the chipset's processor block, as its configuration names it.
void fill_block(const ChipsetState& c, std::span<std::uint8_t> sub) {
    std::uint32_t port = processor_block_port(c);
    put32(sub, kSubBlock, port);
    put32(sub, kSubRegister, port);
    put32(sub, kSubValue, read_port(c, port));
    put32(sub, kSubDutyOffset, c.duty_offset);
    put32(sub, kSubDutyWidth, c.duty_width);
    put32(sub, kSubMask, mask_of(c.duty_offset, c.duty_width));
}

// One request as the driver gets it.
struct Request {
    HardwareState& hw;
    std::uint32_t processor;  // the one the sending thread runs on
    std::uint32_t code;
    std::span<const std::uint8_t> in;
    std::span<std::uint8_t> out;
    std::uint32_t& returned;

    ProcessorState* cpu(std::uint32_t n) const {
        return n < hw.processor_count ? &hw.processors[n] : nullptr;
    }
    // Answers one word.
    bool answer(std::uint32_t word) const {
        put32(out, 0, word);
        returned = kWordSize;
        return true;
    }
};

bool get_version(const Request& r) {
    if (!r.in.empty() || r.out.size() != kWordSize) return false;
    return r.answer(kVersion);
}

// The thermal interrupt configuration of the processor the request names.
bool get_dts_info(const Request& r) {
    if (r.in.size() != kWordSize || r.out.size() != kWordSize) return false;
    ProcessorState* p = r.cpu(get32(r.in, 0));
    return p && r.answer(static_cast<std::uint32_t>(p->msr_thermal_interrupt));
}

// The thermal status of the processor the request names.
bool read_dts(const Request& r) {
    if (r.in.size() != kWordSize || r.out.size() != kWordSize) return false;
    ProcessorState* p = r.cpu(get32(r.in, 0));
    return p && r.answer(thermal_status(*p));
}

// A function on bus 0 with this id, able to modulate.
bool get_chipset_info(const Request& r) {
    if (r.in.size() != kWordSize || r.out.size() != 1) return false;
    const ChipsetState& c = r.hw.chipset;
    bool found =
        read_config(c, config_address(0, c.pci_device, c.pci_function, 0)) == get32(r.in, 0);
    r.out[0] = found && c.modulation ? 1 : 0;
    r.returned = 1;
    return true;
}

// The processor block from the ACPI I/O base at a configuration address.
bool get_block_address(const Request& r) {
    if (r.in.size() != kWordSize || r.out.size() != kThrottleSubSize) return false;
    std::uint32_t address = get32(r.in, 0);
    if (!is_pm_base_register(r.hw.chipset, address) ||
        !reg::kPmBaseIoSpace.set_in(read_config(r.hw.chipset, address)))
        return false;
    fill_block(r.hw.chipset, r.out);
    r.returned = kThrottleSubSize;
    return true;
}

// The default throttling (with the duty field's place) or the current one.
bool get_throttling(const Request& r) {
    if (r.in.size() != kThrottleRecordSize || r.out.size() != kThrottleRecordSize) return false;
    std::uint8_t record[kThrottleRecordSize];
    std::memcpy(record, r.in.data(), kThrottleRecordSize);
    std::span<std::uint8_t> rec(record, kThrottleRecordSize);
    ProcessorState* p = r.cpu(get32(rec, kThrottleNumber));
    if (!p) return false;
    // The chipset's block is the port the request names; the rest of it is the caller's.
    std::uint32_t port = get32(rec, kThrottleChipsetSub + kSubBlock);
    put32(rec, kThrottleChipsetSub + kSubRegister, port);
    put32(rec, kThrottleChipsetSub + kSubValue, read_port(r.hw.chipset, port));
    put32(rec, kThrottleProcessorSub + kSubRegister, reg::kClockModulation);
    if (r.code == kSupportDefaultThrottling) {
        put32(rec, kThrottleProcessorSub + kSubDutyOffset, reg::kModulationDuty.shift);
        put32(rec, kThrottleProcessorSub + kSubDutyWidth, reg::kModulationDuty.width);
    }
    if (get32(rec, kThrottleEnabled) == kThrottleOnProcessor)
        put32(rec, kThrottleProcessorSub + kSubValue,
              p->forced_duty >= 0 ? static_cast<std::uint32_t>(p->forced_duty)
                                  : static_cast<std::uint32_t>(p->msr_clock_modulation));
    std::memcpy(r.out.data(), record, kThrottleRecordSize);
    r.returned = kThrottleRecordSize;
    return true;
}

// Throttling set on the chosen mechanism.
bool set_throttling(const Request& r) {
    if (r.in.size() != kThrottleRecordSize || !r.out.empty()) return false;
    ProcessorState* p = r.cpu(get32(r.in, kThrottleNumber));
    if (!p) return false;
    if (get32(r.in, kThrottleEnabled) == kThrottleOnProcessor) {
        std::uint32_t mask = get32(r.in, kThrottleProcessorSub + kSubMask);
        std::uint32_t value = get32(r.in, kThrottleProcessorSub + kSubValue);
        if (!set_clock_modulation(r.hw, *p, (p->msr_clock_modulation & mask) | (value & ~mask)))
            return false;
    } else {
        // An I/O write to the port the request names; only the processor block, which is the
        // package's, takes it.
        write_port(r.hw.chipset, get32(r.in, kThrottleChipsetSub + kSubBlock),
                   get32(r.in, kThrottleChipsetSub + kSubValue));
    }
    return true;
}

// A one-byte port write: a parallel port's data register takes the low byte.
bool write_port_byte(const Request& r) {
    if (r.in.size() != kPortWriteSize || !r.out.empty() || r.in[kPortWriteWidth] != kPortWriteByte)
        return false;
    std::uint32_t port = get32(r.in, kPortWritePort);
    if (parallel_port_at(r.hw, port))
        capture_lpt_byte(port, static_cast<std::uint8_t>(get32(r.in, kPortWriteData)));
    return true;
}

// An MSR of the processor the sending thread runs on.
bool read_msr_record(const Request& r) {
    if (r.in.size() != kMsrRecordSize || r.out.size() != kMsrRecordSize) return false;
    std::uint32_t msr = get32(r.in, kMsrNumber);
    std::uint64_t value =
        read_msr(r.hw.processors[r.processor < r.hw.processor_count ? r.processor : 0], msr);
    put32(r.out, kMsrNumber, msr);
    put32(r.out, kMsrDataA, static_cast<std::uint32_t>(value));
    put32(r.out, kMsrDataB, static_cast<std::uint32_t>(value >> 32));
    r.returned = kMsrRecordSize;
    return true;
}

struct Handler {
    std::uint32_t code;
    bool (*handle)(const Request&);
};

constexpr Handler kHandlers[] = {
    {kSupportVersion, get_version},
    {kSupportDtsInfo, get_dts_info},
    {kSupportChipsetInfo, get_chipset_info},
    {kSupportBlockAddress, get_block_address},
    {kSupportDefaultThrottling, get_throttling},
    {kSupportThrottling, get_throttling},
    {kSupportSetThrottling, set_throttling},
    {kSupportWritePort, write_port_byte},
    {kSupportReadMsr, read_msr_record},
    {kSupportReadDts, read_dts},
};

bool handle_kelvo(HardwareState& hw, std::uint32_t processor, std::uint32_t code,
                  std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                  std::uint32_t& returned) {
    returned = 0;
    refresh_readings(hw, kProcessorReadings);
    for (const Handler& h : kHandlers)
        if (h.code == code) return h.handle({hw, processor, code, in, out, returned});
    return false;
}

}  // namespace

const StandIn kKelvoStandIn{"kelvo", "\\\\.\\kelvo", handle_kelvo};

}  // namespace platform::sim
