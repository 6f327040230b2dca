// The workload levels of the processor class and the preferences of the workload test.
#pragma once

#include <cstdint>

struct WorkloadLevel {
    char Name[20];
    std::uint32_t PowerLevel;
    std::uint32_t Selected[3];  // Core 0, Core 1, Dual Core
};

inline constexpr std::uint32_t MaxWorkloadLevels = 15;
extern WorkloadLevel WorkloadLevelTable[MaxWorkloadLevels];
extern std::uint32_t g_LevelCount;

extern std::uint32_t TestOrder;  // 1: per core in order; 2: in order per core
extern std::uint32_t CycleTestInfinitely;
extern std::uint32_t IdleBetweenWorkloads;
extern std::uint32_t g_SelectionMade;

void BuildWorkloadLevelTable();
void ResetWorkloadLevelsState();
