// The records the power manager answers on its read-only power-information levels, and the
// processor's own records: little-endian bytes, fields at these offsets. The system power policy
// is in platform/power_policy.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/power.h"
#include "platform/power_policy.h"

namespace platform::power {

// Read with no input into an output of exactly the record's size.
inline constexpr std::uint32_t SystemPowerCapabilities = 4;
inline constexpr std::uint32_t SystemBatteryState = 5;
inline constexpr std::uint32_t AdministratorPowerPolicy = 9;
inline constexpr std::uint32_t SystemPowerInformation = 12;
inline constexpr std::uint32_t ProcessorPowerPolicyCurrent = 22;  // the AC or DC one by the source

inline constexpr std::size_t SystemPowerCapabilitiesSize = 76;
inline constexpr std::size_t SystemBatteryStateSize = 32;
inline constexpr std::size_t SystemPowerInformationSize = 16;
inline constexpr std::size_t AdministratorPowerPolicySize = 24;

// SYSTEM_POWER_STATE values besides those of the system policy.
inline constexpr std::uint32_t PowerSystemUnspecified = 0;
inline constexpr std::uint32_t PowerSystemSleeping2 = 3;
inline constexpr std::uint32_t PowerSystemShutdown = 6;
inline constexpr std::uint32_t PowerSystemMaximum = 7;

// SYSTEM_POWER_CAPABILITIES: single bytes are booleans unless said.
inline constexpr std::size_t SpcPowerButtonPresent = 0;
inline constexpr std::size_t SpcSleepButtonPresent = 1;
inline constexpr std::size_t SpcLidPresent = 2;
inline constexpr std::size_t SpcSystemS1 = 3;  // S1 to S5 follow one byte each
inline constexpr std::size_t SpcSystemS2 = 4;
inline constexpr std::size_t SpcSystemS3 = 5;
inline constexpr std::size_t SpcSystemS4 = 6;
inline constexpr std::size_t SpcSystemS5 = 7;
inline constexpr std::size_t SpcHiberFilePresent = 8;
inline constexpr std::size_t SpcFullWake = 9;
inline constexpr std::size_t SpcVideoDimPresent = 10;
inline constexpr std::size_t SpcApmPresent = 11;
inline constexpr std::size_t SpcUpsPresent = 12;
inline constexpr std::size_t SpcThermalControl = 13;
inline constexpr std::size_t SpcProcessorThrottle = 14;
inline constexpr std::size_t SpcProcessorMinThrottle = 15;  // u8 percent
inline constexpr std::size_t SpcProcessorMaxThrottle = 16;  // u8 percent
inline constexpr std::size_t SpcFastSystemS4 = 17;
inline constexpr std::size_t SpcDiskSpinDown = 21;
inline constexpr std::size_t SpcSystemBatteriesPresent = 30;
inline constexpr std::size_t SpcBatteriesAreShortTerm = 31;
inline constexpr std::size_t SpcBatteryScale = 32;           // BatteryScaleCount scale entries
inline constexpr std::size_t SpcAcOnLineWake = 56;           // u32 power state
inline constexpr std::size_t SpcSoftLidWake = 60;            // u32 power state
inline constexpr std::size_t SpcRtcWake = 64;                // u32 power state
inline constexpr std::size_t SpcMinDeviceWakeState = 68;     // u32 power state
inline constexpr std::size_t SpcDefaultLowLatencyWake = 72;  // u32 power state

// A battery reporting scale entry (BATTERY_REPORTING_SCALE): 8 bytes.
inline constexpr std::size_t BatteryScaleSize = 8;
inline constexpr std::size_t BatteryScaleCount = 3;
inline constexpr std::size_t BrsGranularity = 0;  // u32 mWh
inline constexpr std::size_t BrsCapacity = 4;     // u32 mWh

static_assert(SpcSystemS5 - SpcSystemS1 == 4);
static_assert(SpcBatteryScale + BatteryScaleCount * BatteryScaleSize == SpcAcOnLineWake);
static_assert(SpcDefaultLowLatencyWake + 4 == SystemPowerCapabilitiesSize);

// SYSTEM_BATTERY_STATE.
inline constexpr std::size_t SbsAcOnLine = 0;            // u8
inline constexpr std::size_t SbsBatteryPresent = 1;      // u8
inline constexpr std::size_t SbsCharging = 2;            // u8
inline constexpr std::size_t SbsDischarging = 3;         // u8, then four spare bytes
inline constexpr std::size_t SbsMaxCapacity = 8;         // u32 mWh
inline constexpr std::size_t SbsRemainingCapacity = 12;  // u32 mWh
inline constexpr std::size_t SbsRate = 16;               // i32 mW: below 0 discharging
inline constexpr std::size_t SbsEstimatedTime = 20;      // u32 seconds
inline constexpr std::size_t SbsDefaultAlert1 = 24;      // u32 mWh
inline constexpr std::size_t SbsDefaultAlert2 = 28;      // u32 mWh

inline constexpr std::uint32_t BatteryUnknownTime = 0xFFFFFFFF;

static_assert(SbsDefaultAlert2 + 4 == SystemBatteryStateSize);

// SYSTEM_POWER_INFORMATION.
inline constexpr std::size_t SpiMaxIdlenessAllowed = 0;  // u32 percent
inline constexpr std::size_t SpiIdleness = 4;            // u32 percent
inline constexpr std::size_t SpiTimeRemaining = 8;       // u32 seconds
inline constexpr std::size_t SpiCoolingMode = 12;        // u8, then three spare bytes

inline constexpr std::uint8_t PO_TZ_ACTIVE = 0;
inline constexpr std::uint8_t PO_TZ_PASSIVE = 1;

static_assert(SpiCoolingMode + 4 == SystemPowerInformationSize);

// ADMINISTRATOR_POWER_POLICY.
inline constexpr std::size_t AppMinSleep = 0;             // u32 power state
inline constexpr std::size_t AppMaxSleep = 4;             // u32 power state
inline constexpr std::size_t AppMinVideoTimeout = 8;      // u32 seconds
inline constexpr std::size_t AppMaxVideoTimeout = 12;     // u32 seconds
inline constexpr std::size_t AppMinSpindownTimeout = 16;  // u32 seconds
inline constexpr std::size_t AppMaxSpindownTimeout = 20;  // u32 seconds

static_assert(AppMaxSpindownTimeout + 4 == AdministratorPowerPolicySize);

// PROCESSOR_POWER_POLICY, read and written on ProcessorPowerPolicyAc and Dc.
inline constexpr std::uint32_t ProcessorPowerPolicyRevision = 1;
inline constexpr std::size_t PppRevision = 0;         // u32
inline constexpr std::size_t PppDynamicThrottle = 4;  // u8 PO_THROTTLE_*, then three spare bytes
inline constexpr std::size_t PppFlags = 8;            // u32
inline constexpr std::size_t PppPolicyCount = 12;     // u32, at most PppPolicyEntries
inline constexpr std::size_t PppPolicy = 16;          // PppPolicyEntries idle-state policies
inline constexpr std::size_t PppPolicyEntries = 3;

inline constexpr std::uint32_t PppDisableCStates = 0x1;  // the other flag bits are reserved

// An idle-state policy (PROCESSOR_POWER_POLICY_INFO): 20 bytes.
inline constexpr std::size_t PolicyInfoSize = 20;
inline constexpr std::size_t PolicyTimeCheck = 0;        // u32 microseconds
inline constexpr std::size_t PolicyDemoteLimit = 4;      // u32 microseconds
inline constexpr std::size_t PolicyPromoteLimit = 8;     // u32 microseconds
inline constexpr std::size_t PolicyDemotePercent = 12;   // u8
inline constexpr std::size_t PolicyPromotePercent = 13;  // u8, then two spare bytes
inline constexpr std::size_t PolicyFlags = 16;           // u32

inline constexpr std::uint32_t PolicyAllowDemotion = 0x1;
inline constexpr std::uint32_t PolicyAllowPromotion = 0x2;

static_assert(PolicyFlags + 4 == PolicyInfoSize);
static_assert(PppPolicy + PppPolicyEntries * PolicyInfoSize == ProcessorPowerPolicySize);

// PROCESSOR_POWER_INFORMATION, one per processor on ProcessorInformation (u32 each).
inline constexpr std::size_t PpiNumber = 0;
inline constexpr std::size_t PpiMaxMhz = 4;
inline constexpr std::size_t PpiCurrentMhz = 8;
inline constexpr std::size_t PpiMhzLimit = 12;
inline constexpr std::size_t PpiMaxIdleState = 16;
inline constexpr std::size_t PpiCurrentIdleState = 20;

static_assert(PpiCurrentIdleState + 4 == ProcessorPowerInformationSize);

}  // namespace platform::power
