// The tool's settings: the record the whole tool reads, its flag bits and its defaults. The
// registry keeps them (settings_store.h).
#pragma once

#include <atomic>
#include <cstdint>

struct ToolSettings {
    char OutputFile[260];
    std::uint32_t OutputFileSize;
    char LogFile[260];
    std::uint32_t LogFileSize;
    std::uint32_t OutputFlags;
    std::int32_t AmbientTemp;
    std::uint32_t TestFlags;
    std::uint32_t PollPeriod;
    std::uint32_t CStatePollingDisabled;
};

// OutputFlags bits.
inline constexpr std::uint32_t AppendResults = 0x1;
inline constexpr std::uint32_t AppendLog = 0x2;
inline constexpr std::uint32_t ParallelPortOutput = 0x20;
inline constexpr std::uint32_t DebugTrace = 0x100;

// TestFlags bits (the registry value "Flags").
inline constexpr std::uint32_t MonitorMode = 0x1;
inline constexpr std::uint32_t ProcessorClockModulation = 0x2;
inline constexpr std::uint32_t DurationInSeconds = 0x4;
inline constexpr std::uint32_t PollForChanges = 0x10;
inline constexpr std::uint32_t RunMaxTest = 0x20;
inline constexpr std::uint32_t ThermalZoneIndexMask = 0xF00;
inline constexpr std::uint32_t ThermalZoneIndexShift = 8;
inline constexpr std::uint32_t TestDurationShift = 16;

inline constexpr std::uint32_t DefaultOutputFlags = 0x13;
inline constexpr std::uint32_t DefaultTestFlags = 0x07080033;
inline constexpr std::uint32_t DefaultPollPeriod = 2000;

inline std::uint32_t ThermalZoneIndex(std::uint32_t test_flags) {
    return (test_flags & ThermalZoneIndexMask) >> ThermalZoneIndexShift;
}
inline std::uint32_t TestDurationSeconds(std::uint32_t test_flags) {
    return test_flags >> TestDurationShift;
}

extern ToolSettings g_Settings;

// Worker threads read the flag words while the preference dialogs may write them.
inline std::uint32_t ReadFlags(const std::uint32_t& word) {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(word))
        .load(std::memory_order_relaxed);
}
inline void WriteFlags(std::uint32_t& word, std::uint32_t value) {
    std::atomic_ref<std::uint32_t>(word).store(value, std::memory_order_relaxed);
}

void SetDefaultSettings(ToolSettings* s);

void ResetSettingsState();  // g_Settings zeroed, as before start-up
