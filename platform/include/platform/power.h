// The OS's power management: the power source and the power-information levels, with the
// records' byte layouts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/export.h"

namespace platform::power {

struct SystemPowerStatus {
    std::uint8_t ACLineStatus = 0;  // 0 offline, 1 online, 255 unknown
    std::uint8_t BatteryFlag = 0;
    std::uint8_t BatteryLifePercent = 0;
    std::uint32_t BatteryLifeTime = 0;
    std::uint32_t BatteryFullLifeTime = 0;
};

// nullopt when the status cannot be read.
PLATFORM_API std::optional<SystemPowerStatus> get_system_power_status();

// Power-information levels.
inline constexpr std::uint32_t ProcessorInformation = 11;
inline constexpr std::uint32_t ProcessorPowerPolicyAc = 18;
inline constexpr std::uint32_t ProcessorPowerPolicyDc = 19;

inline constexpr std::uint32_t STATUS_SUCCESS = 0;
inline constexpr std::uint32_t STATUS_BUFFER_TOO_SMALL = 0xC0000023;
inline constexpr std::uint32_t STATUS_INVALID_PARAMETER = 0xC000000D;
inline constexpr std::uint32_t STATUS_UNSUCCESSFUL = 0xC0000001;

// PROCESSOR_POWER_INFORMATION: six 32-bit words per processor.
inline constexpr std::size_t ProcessorPowerInformationSize = 24;
// PROCESSOR_POWER_POLICY.
inline constexpr std::size_t ProcessorPowerPolicySize = 76;

// The level's record(s) into `out`; a policy level with input writes the input first. The
// system power policy levels are in platform/power_policy.h, the other levels and the records'
// layouts in platform/power_records.h.
PLATFORM_API std::uint32_t call_power_information(std::uint32_t level,
                                                  std::span<const std::uint8_t> in,
                                                  std::span<std::uint8_t> out);

}  // namespace platform::power
