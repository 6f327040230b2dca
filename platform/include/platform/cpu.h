// The processors as the program sees them: CPUID on the processor the calling thread runs on,
// the processor count and the affinity masks that pin a process or a thread. A process's mask
// is visible to every process of the machine; the process's threads stay free on the host.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/export.h"

namespace platform::cpu {

struct CpuidResult {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// The ID bit (21) of EFLAGS can be changed: CPUID exists.
PLATFORM_API bool cpuid_available();

// CPUID `leaf` with ECX = `subleaf`, executed on the processor the calling thread is pinned
// to (the lowest processor its affinity allows).
PLATFORM_API CpuidResult cpuid(std::uint32_t leaf, std::uint32_t subleaf = 0);

PLATFORM_API std::uint32_t processor_count();  // as the system information reports it

// Bit n stands for processor n.
PLATFORM_API std::uint64_t system_affinity_mask();
PLATFORM_API std::uint64_t process_affinity_mask();
// False for a mask outside the system's.
PLATFORM_API bool set_process_affinity_mask(std::uint64_t mask);

// The mask the live process `pid` last set with set_process_affinity_mask on this machine;
// nullopt when it set none or has ended.
PLATFORM_API std::optional<std::uint64_t> process_affinity_of(std::uint32_t pid);

// The live processes that set a mask on this machine.
PLATFORM_API std::vector<std::uint32_t> processes_with_affinity();

// Returns the previous mask.
PLATFORM_API std::optional<std::uint64_t> set_thread_affinity_mask(std::uint64_t mask);

// The processor the calling thread runs on.
PLATFORM_API std::uint32_t current_processor();

}  // namespace platform::cpu
