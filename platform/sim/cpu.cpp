// CPUID and affinity of the simulated processors. Affinity is the process's (and the thread's)
// own view; a thread runs on the lowest processor its affinity allows.
#include "platform/cpu.h"

#include <atomic>
#include <cstring>

#include "sim/hardware_state.h"

namespace platform::cpu {
namespace {

std::atomic<std::uint64_t> g_process_mask{0};  // 0: all processors of the system
thread_local std::uint64_t t_thread_mask = 0;  // 0: the process's mask

std::uint32_t count_of(sim::HardwareMapping* hw) {
    if (!hw) return 1;
    sim::HardwareMapping::Lock lock(*hw);
    return hw->state().processor_count;
}

std::uint64_t all_of(std::uint32_t count) { return count >= 64 ? ~0ull : (1ull << count) - 1; }

std::uint32_t word(const char* text) {
    std::uint32_t w = 0;
    std::memcpy(&w, text, 4);  // first character in the lowest byte
    return w;
}

}  // namespace

std::uint32_t processor_count() { return count_of(sim::current_hardware().get()); }

std::uint64_t system_affinity_mask() { return all_of(processor_count()); }

std::uint64_t process_affinity_mask() {
    std::uint64_t mask = g_process_mask;
    return mask ? mask : system_affinity_mask();
}

bool set_process_affinity_mask(std::uint64_t mask) {
    if (mask == 0 || (mask & ~system_affinity_mask())) return false;
    g_process_mask = mask;
    return true;
}

std::optional<std::uint64_t> set_thread_affinity_mask(std::uint64_t mask) {
    if (mask == 0 || (mask & ~process_affinity_mask())) return std::nullopt;
    std::uint64_t previous = t_thread_mask ? t_thread_mask : process_affinity_mask();
    t_thread_mask = mask;
    return previous;
}

std::uint32_t current_processor() {
    std::uint64_t mask = t_thread_mask ? t_thread_mask : process_affinity_mask();
    std::uint32_t n = 0;
    while (n < 63 && !(mask & (1ull << n))) ++n;
    return n;
}

bool cpuid_available() {
    auto hw = sim::current_hardware();
    if (!hw) return false;
    sim::HardwareMapping::Lock lock(*hw);
    return hw->state().processors[0].cpuid_available != 0;
}

CpuidResult cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    auto hw = sim::current_hardware();
    if (!hw) return {};
    std::uint32_t n = current_processor();  // before the lock: it reads the processor count
    sim::HardwareMapping::Lock lock(*hw);
    const auto& s = hw->state();
    const sim::ProcessorState& p = s.processors[n < s.processor_count ? n : 0];
    if (leaf > p.max_leaf && leaf < 0x80000000u) leaf = p.max_leaf;  // as real processors do
    switch (leaf) {
        case 0:
            return {p.max_leaf, word(p.vendor), word(p.vendor + 8), word(p.vendor + 4)};
        case 1: {
            std::uint32_t family = p.family & 0xF, extended_family = 0, extended_model = 0;
            std::uint32_t eax = p.stepping | p.model << 4 | family << 8 | p.type << 12 |
                                extended_model << 16 | extended_family << 20;
            std::uint32_t ebx = (p.logical_per_package & 0xFF) << 16 | (p.apic_id & 0xFF) << 24 | 8u << 8;
            return {eax, ebx, p.features_ecx, p.features_edx};
        }
        case 4: {
            // Four cache levels; a sub-leaf past them answers zero.
            if (subleaf >= 4) return {};
            std::uint32_t type = subleaf == 1 ? 2 : 1, level = subleaf < 2 ? 1 : subleaf;
            std::uint32_t eax = type | level << 5 | 1u << 8 | (p.cores_per_package - 1) << 26;
            return {eax, 0x01C0003F, 0x3F, 0};
        }
        default:
            return {};
    }
}

}  // namespace platform::cpu
