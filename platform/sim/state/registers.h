// The registers of the simulated processors and chipset that the drivers reach, and every field
// of them the device model reads or writes. A field is a run of bits: its shift and its width.
#pragma once

#include <cstdint>

namespace platform::sim::reg {

struct Field {
    std::uint32_t shift = 0;
    std::uint32_t width = 1;

    constexpr std::uint64_t mask() const { return ((std::uint64_t{1} << width) - 1) << shift; }
    constexpr std::uint64_t get(std::uint64_t reg) const { return (reg & mask()) >> shift; }
    constexpr bool set_in(std::uint64_t reg) const { return (reg & mask()) != 0; }
    constexpr std::uint64_t of(std::uint64_t value) const { return (value << shift) & mask(); }
};

// ---- Model-specific registers of each processor -------------------------------------------

inline constexpr std::uint32_t kPlatformId = 0xEE;
inline constexpr Field kPlatformIdTjMax85{62};  // bit 30 of the upper half: an 85 degree part

inline constexpr std::uint32_t kClockModulation = 0x19A;
inline constexpr Field kModulationDuty{1, 3};  // the eighths of the clock that run; 0: all
inline constexpr Field kModulationEnable{4};

inline constexpr std::uint32_t kThermalInterrupt = 0x19B;  // enables and thresholds, as profiled

inline constexpr std::uint32_t kThermalStatus = 0x19C;
inline constexpr Field kStatusOutOfRange{4};   // the sensor reads outside its range
inline constexpr Field kStatusReadout{16, 7};  // degrees below TjMax
inline constexpr Field kStatusValid{31};

inline constexpr std::uint32_t kMiscEnable = 0x1A0;
inline constexpr Field kMiscThermalMonitor{3};  // the Thermal Monitor is enabled

// The counters the processor API driver measures a processor's frequency with.
inline constexpr std::uint32_t kCycleCounter = 0xE7;
inline constexpr std::uint32_t kOperatingPointStatus = 0x198;
inline constexpr std::uint32_t kOperatingPointControl = 0x199;

// ---- The chipset's power-management function ----------------------------------------------

// A PCI configuration address: enable, bus, device, function, and a register's dword.
inline constexpr Field kConfigEnable{31};
inline constexpr Field kConfigBus{16, 8};
inline constexpr Field kConfigDevice{11, 5};
inline constexpr Field kConfigFunction{8, 3};
inline constexpr Field kConfigRegister{2, 6};  // masks the register number, unshifted

// Configuration register 0: the function's ids.
inline constexpr Field kConfigVendorId{0, 16};
inline constexpr Field kConfigDeviceId{16, 16};

// The ACPI I/O base register: the base, and bit 0 saying it lies in I/O space.
inline constexpr Field kPmBaseIoSpace{0};

// The processor block's control register: the throttling enable; its duty field lies where the
// chipset's configuration puts it.
inline constexpr Field kControlThrottleEnable{4};

}  // namespace platform::sim::reg
