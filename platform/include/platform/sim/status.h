// What a machine is and holds, for the platform's command line and for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/profile.h"

namespace platform::sim {

struct ProcessorStatus {
    std::uint32_t index = 0;
    std::string vendor, brand;
    std::uint32_t family = 0, model = 0, stepping = 0, apic_id = 0;
};

struct MachineStatus {
    std::filesystem::path dir;
    bool booted = false;
    bool powered = false;
    Profile profile;  // as booted
    bool ac_power = false;
    std::vector<ProcessorStatus> processors;  // live, when powered
};

MachineStatus read_status(const std::filesystem::path& machine);

}  // namespace platform::sim
