// The binding to the processor API library "Zelka.dll": its five exports, the two queries the
// monitor and the workload test make on every poll, and the thermal API token.
#pragma once

#include <cstdint>

using ZelkaGetProcessorCount = std::uint32_t (*)(std::uint32_t* count);
using ZelkaGetProcessorFrequency = std::uint32_t (*)(std::uint32_t cpu, std::uint32_t* mhz);
using ZelkaGetThermalMonitorStatus = std::uint32_t (*)(std::uint32_t token, std::uint32_t cpu,
                                                       std::uint8_t* status);
using ZelkaThermalApi = std::uint32_t (*)(std::uint32_t token);

struct ProcessorApiBinding {
    void* Library = nullptr;
    ZelkaGetProcessorCount GetProcessorCount = nullptr;
    ZelkaGetProcessorFrequency GetProcessorFrequency = nullptr;
    ZelkaGetThermalMonitorStatus GetThermalMonitorStatus = nullptr;
    ZelkaThermalApi AcquireThermalAPI = nullptr;
    ZelkaThermalApi ReleaseThermalAPI = nullptr;
    bool TokenHeld = false;
    bool ThermalMonitorQueryEnabled = true;
};

extern ProcessorApiBinding g_ProcessorApi;

int InitPollexPointers();                             // 1: loaded and all five exports found
std::uint32_t GetProcessorFreq(std::uint32_t cpu);    // MHz, 0 on any failure
int GetAutoThrottle(int* active, std::uint32_t cpu);  // 1: read into *active; 0: unknown
std::uint32_t CallGetProcessorCount(
    std::uint32_t* count);  // an unbound entry answers the general error
void ReleaseProcessorApi();

void ResetProcessorApiState();
