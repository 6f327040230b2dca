// What a machine is and holds, for the platform's command line and for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/sim/profile.h"

namespace platform::sim {

struct ProcessorStatus {
    std::uint32_t index = 0;
    std::string vendor, brand;
    std::uint32_t family = 0, model = 0, stepping = 0, apic_id = 0;
};

// The firmware's tables as the machine's registry holds them.
struct FadtStatus {
    std::uint32_t revision = 0, length = 0;
    std::optional<std::uint32_t> duty_offset, duty_width;  // when the table reaches them
};
struct DsdtStatus {
    std::uint32_t length = 0;
    BlockSource block_from = BlockSource::None;  // the first processor object, its _PTC, or none
    std::uint32_t processor_block = 0;           // its address
    std::uint32_t ptc_bit_width = 0, ptc_bit_offset = 0;  // of the _PTC register
};
struct AcpiStatus {
    std::optional<FadtStatus> fadt;
    std::optional<DsdtStatus> dsdt;
};

// A device of the Ports class; texts are the system's (Windows-1252).
struct PortStatus {
    std::string name, friendly_name, description;
    std::uint32_t status = 0, problem = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>>
        io;             // the allocated ranges that can be read
    bool held = false;  // a process holds it open
};

struct MachineStatus {
    std::filesystem::path dir;
    bool booted = false;
    bool powered = false;
    Profile profile;  // as booted
    bool ac_power = false;
    std::vector<ProcessorStatus> processors;  // live, when powered
    AcpiStatus acpi;
    std::uint32_t processor_control = 0;  // the processor block's control register, when powered
    std::vector<PortStatus> ports;        // when powered
    // A machine whose hardware is the host's: what is read from where, what does not act on
    // the host and what the host lacks, a line each; empty for a simulated machine.
    std::vector<std::string> host;
};

PLATFORM_API MachineStatus read_status(const std::filesystem::path& machine);

}  // namespace platform::sim
