// The model-specific registers through the kernel's MSR device (/dev/cpu/N/msr: root and the
// msr module): an 8-byte pread at the register's number. A regular file standing in for the
// device (a fixture) holds each register in the 8 bytes at 8 times its number, since registers
// one apart would overlap in a flat file. Only the clock-modulation register
// is ever written, and only through write_clock_modulation, which first keeps the value found
// there so that it can be put back.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/host_files.h"

namespace platform::host {

inline constexpr std::uint32_t kMsrMperf = 0xE7;         // counts at the nominal frequency
inline constexpr std::uint32_t kMsrAperf = 0xE8;         // counts at the actual frequency
inline constexpr std::uint32_t kMsrPlatformInfo = 0xCE;  // bits 15:8: the nominal ratio (100 MHz)
inline constexpr std::uint32_t kMsrClockModulation = 0x19A;
inline constexpr std::uint32_t kMsrThermalStatus = 0x19C;  // bit 0: the sensor is at its trip now

std::string msr_path(std::uint32_t cpu);  // "dev/cpu/3/msr"
// Where a register lies in a regular file standing in for the device.
inline constexpr std::uint64_t stand_in_offset(std::uint32_t reg) {
    return std::uint64_t{reg} * 8;
}

class MsrDevice {
public:
    explicit MsrDevice(HostFiles& files) : files_(files) {}
    MsrDevice(const MsrDevice&) = delete;
    MsrDevice& operator=(const MsrDevice&) = delete;
    ~MsrDevice();

    std::optional<std::uint64_t> read(std::uint32_t cpu, std::uint32_t reg);
    // Why a processor's registers cannot be read, alike for every processor so that a lack
    // they share is said once ("" when they can).
    std::string read_refusal(std::uint32_t cpu);
    // Why the device does not open for writing ("" when it does); it writes nothing to find out.
    std::string write_refusal(std::uint32_t cpu);

    struct Written {
        bool ok = false;
        std::string error;
    };
    // Writes the clock-modulation register, first keeping the value it held before the first
    // write; refused when that value cannot be read.
    Written write_clock_modulation(std::uint32_t cpu, std::uint64_t value);
    // The value the clock-modulation register held before the first write; nullopt when it was
    // not written.
    std::optional<std::uint64_t> clock_modulation_found(std::uint32_t cpu) const;

private:
    int writer(std::uint32_t cpu, std::string& error);
    std::uint64_t offset(std::uint32_t cpu, std::uint32_t reg);

    HostFiles& files_;
    mutable std::mutex mutex_;
    std::map<std::uint32_t, int> writers_;
    std::map<std::uint32_t, std::uint64_t> found_;
};

}  // namespace platform::host
