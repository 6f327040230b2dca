// The three OS power settings that decide how hard the OS throttles the processor, with the
// facts around them, and the two thermal configurations captured at start-up.
#pragma once

#include <cstdint>

struct OspmSettings {
    std::uint32_t ThermalControl;     // the system supports thermal control (0/1)
    std::uint32_t ProcessorThrottle;  // processor throttling supported (0/1)
    std::uint8_t OptimizeForPower;
    std::uint8_t FanThrottleTolerance;  // percent, changeable
    std::uint8_t ForcedThrottle;        // percent, changeable
    std::uint32_t MinThrottle;          // percent
    std::uint32_t AcOnLine;
    std::uint8_t CoolingMode;      // nonzero: passive
    std::uint8_t DynamicThrottle;  // 0 None, 1 Constant, 2 Degrade, 3 Adaptive; changeable
    std::uint32_t MaxMhz;          // of processor 0
    std::uint32_t CurrentMhz;
    std::uint32_t MhzLimit;
    std::uint32_t MaxIdleState;
    std::uint32_t CurrentIdleState;
};
inline constexpr std::uint8_t DynamicThrottleNotAvailable = 4;  // any system but code 16

extern OspmSettings DefaultOspmSettings;  // as found at start-up
extern OspmSettings MaxOspmSettings;      // no throttling: 100, 100, None

void ReadOspmSettings(OspmSettings* record);
int ApplyOspmSettings(OspmSettings* record);  // 1: written and read back
int ApplyDefaultOspmSettings();
void CaptureOspmConfigurations();
void ReportOspmSettings(const OspmSettings& record);

void ResetOspmSettingsState();
