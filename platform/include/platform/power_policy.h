// The system power policy record (SYSTEM_POWER_POLICY) the power manager reads and writes
// through the SystemPowerPolicy levels: 232 little-endian bytes, fields at these offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::power {

// Power-information levels of the system policy: AC and DC are read (no input) and written
// (the record as input, returned as output); Current is the one of the power source now.
inline constexpr std::uint32_t SystemPowerPolicyAc = 0;
inline constexpr std::uint32_t SystemPowerPolicyDc = 1;
inline constexpr std::uint32_t SystemPowerPolicyCurrent = 8;

inline constexpr std::size_t SystemPowerPolicySize = 232;
inline constexpr std::uint32_t SystemPowerPolicyRevision = 1;

// An action policy (POWER_ACTION_POLICY): 12 bytes.
inline constexpr std::size_t PowerActionPolicySize = 12;
inline constexpr std::size_t ApAction = 0;     // u32 POWER_ACTION
inline constexpr std::size_t ApFlags = 4;      // u32
inline constexpr std::size_t ApEventCode = 8;  // u32

// A discharge policy (SYSTEM_POWER_LEVEL): 24 bytes.
inline constexpr std::size_t SystemPowerLevelSize = 24;
inline constexpr std::size_t SplEnable = 0;           // u8, then three spare bytes
inline constexpr std::size_t SplBatteryLevel = 4;     // u32, percent
inline constexpr std::size_t SplPowerPolicy = 8;      // action policy
inline constexpr std::size_t SplMinSystemState = 20;  // u32 SYSTEM_POWER_STATE
inline constexpr std::size_t DischargePolicyCount = 4;

// SYSTEM_POWER_POLICY.
inline constexpr std::size_t SppRevision = 0;                      // u32
inline constexpr std::size_t SppPowerButton = 4;                   // action policy
inline constexpr std::size_t SppSleepButton = 16;                  // action policy
inline constexpr std::size_t SppLidClose = 28;                     // action policy
inline constexpr std::size_t SppLidOpenWake = 40;                  // u32 power state
inline constexpr std::size_t SppReserved = 44;                     // u32
inline constexpr std::size_t SppIdle = 48;                         // action policy
inline constexpr std::size_t SppIdleTimeout = 60;                  // u32 seconds
inline constexpr std::size_t SppIdleSensitivity = 64;              // u8 percent
inline constexpr std::size_t SppDynamicThrottle = 65;              // u8 PO_THROTTLE_*
inline constexpr std::size_t SppSpare2 = 66;                       // 2 bytes
inline constexpr std::size_t SppMinSleep = 68;                     // u32 power state
inline constexpr std::size_t SppMaxSleep = 72;                     // u32 power state
inline constexpr std::size_t SppReducedLatencySleep = 76;          // u32 power state
inline constexpr std::size_t SppWinLogonFlags = 80;                // u32
inline constexpr std::size_t SppSpare3 = 84;                       // u32
inline constexpr std::size_t SppDozeS4Timeout = 88;                // u32 seconds
inline constexpr std::size_t SppBroadcastCapacityResolution = 92;  // u32 percent
inline constexpr std::size_t SppDischargePolicy = 96;              // four power levels
inline constexpr std::size_t SppVideoTimeout = 192;                // u32 seconds
inline constexpr std::size_t SppVideoDimDisplay = 196;             // u8
inline constexpr std::size_t SppVideoReserved = 200;               // 3 u32
inline constexpr std::size_t SppSpindownTimeout = 212;             // u32 seconds
inline constexpr std::size_t SppOptimizeForPower = 216;            // u8
inline constexpr std::size_t SppFanThrottleTolerance = 217;        // u8 percent
inline constexpr std::size_t SppForcedThrottle = 218;              // u8 percent of the top point
inline constexpr std::size_t SppMinThrottle = 219;                 // u8 percent
inline constexpr std::size_t SppOverThrottled = 220;               // action policy

static_assert(SppDischargePolicy + DischargePolicyCount * SystemPowerLevelSize == SppVideoTimeout);
static_assert(SppOverThrottled + PowerActionPolicySize == SystemPowerPolicySize);

// POWER_ACTION values.
inline constexpr std::uint32_t PowerActionNone = 0;
inline constexpr std::uint32_t PowerActionSleep = 2;
inline constexpr std::uint32_t PowerActionHibernate = 3;
inline constexpr std::uint32_t PowerActionShutdownOff = 6;

// SYSTEM_POWER_STATE values.
inline constexpr std::uint32_t PowerSystemWorking = 1;
inline constexpr std::uint32_t PowerSystemSleeping1 = 2;
inline constexpr std::uint32_t PowerSystemSleeping3 = 4;
inline constexpr std::uint32_t PowerSystemHibernate = 5;

// Dynamic throttle policies.
inline constexpr std::uint8_t PO_THROTTLE_NONE = 0;
inline constexpr std::uint8_t PO_THROTTLE_CONSTANT = 1;
inline constexpr std::uint8_t PO_THROTTLE_DEGRADE = 2;
inline constexpr std::uint8_t PO_THROTTLE_ADAPTIVE = 3;

}  // namespace platform::power
