// The hardware of a powered machine: one memory-mapped state file that every process of the
// machine maps, guarded by a process-shared robust mutex (an owner that dies does not wedge it).
#pragma once

#include <pthread.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/sim/profile.h"

namespace platform::sim {

inline constexpr std::uint32_t kMaxProcessors = 32;

struct ProcessorState {
    char vendor[16];  // 12 characters and a zero
    char brand[48];
    std::uint32_t family, model, stepping;
    std::uint32_t apic_id;
};

struct HardwareState {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t size;
    pthread_mutex_t mutex;
    std::uint32_t processor_count;
    std::uint32_t ac_power;
    std::uint32_t administrator;  // the user of the machine is an administrator
    ProcessorState processors[kMaxProcessors];
};

class HardwareMapping {
public:
    // The state of a powered machine; null when the machine is off or its state is damaged.
    static std::unique_ptr<HardwareMapping> open(const std::filesystem::path& machine);
    // Writes a new state file from the profile (the machine powers on).
    static bool create(const std::filesystem::path& machine, const Profile& profile);
    ~HardwareMapping();

    // Holds the state's mutex; `abandoned` tells that the last owner died holding it.
    class Lock {
    public:
        explicit Lock(HardwareMapping& m);
        ~Lock();
        bool abandoned() const { return abandoned_; }

    private:
        HardwareMapping& m_;
        bool abandoned_ = false;
    };

    HardwareState& state() { return *state_; }

private:
    HardwareMapping(HardwareState* state, std::size_t size) : state_(state), size_(size) {}
    HardwareState* state_;
    std::size_t size_;
};

}  // namespace platform::sim
