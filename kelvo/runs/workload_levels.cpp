#include "runs/workload_levels.h"

#include <cstring>

#include "hw/processor_check.h"

WorkloadLevel WorkloadLevelTable[MaxWorkloadLevels];
std::uint32_t g_LevelCount = 0;
std::uint32_t TestOrder = 1;
std::uint32_t CycleTestInfinitely = 0;
std::uint32_t IdleBetweenWorkloads = 0;
std::uint32_t g_SelectionMade = 0;

namespace {

struct Row {
    const char* name;
    std::uint32_t level;
};

constexpr Row kObrinRows[] = {{"TDP%", 74}, {"50%", 50}, {"55%", 55}, {"60%", 60},
                              {"65%", 65},  {"70%", 70}, {"75%", 75}, {"80%", 80},
                              {"85%", 85},  {"90%", 90}, {"95%", 95}, {"100%", 100}};
constexpr Row kDunmarRows[] = {{"60%", 60}, {"65%", 65}, {"70%", 70}, {"75%", 75},  {"80%", 80},
                               {"85%", 85}, {"90%", 90}, {"95%", 95}, {"100%", 100}};

template <std::size_t N>
void Fill(const Row (&rows)[N]) {
    for (std::size_t r = 0; r < N; ++r) {
        std::strncpy(WorkloadLevelTable[r].Name, rows[r].name,
                     sizeof WorkloadLevelTable[r].Name - 1);
        WorkloadLevelTable[r].PowerLevel = rows[r].level;
    }
    g_LevelCount = N;
}

}  // namespace

void BuildWorkloadLevelTable() {
    for (auto& row : WorkloadLevelTable) row.Selected[0] = row.Selected[1] = row.Selected[2] = 0;
    if (g_ProcessorInfo.IsSavrinM == 1) {
        std::uint32_t family_model = g_ProcessorInfo.CPUSignature & 0xFF0;
        if (family_model == 0x6E0)
            Fill(kObrinRows);
        else if (family_model == 0x6F0 || family_model == 0x660)
            Fill(kDunmarRows);
    }
    for (std::uint32_t r = 0; r < g_LevelCount; ++r)
        WorkloadLevelTable[r].Selected[0] = WorkloadLevelTable[r].Selected[1] =
            WorkloadLevelTable[r].Selected[2] = 1;
}

void ResetWorkloadLevelsState() {
    for (auto& row : WorkloadLevelTable) row = WorkloadLevel{};
    g_LevelCount = 0;
    TestOrder = 1;
    CycleTestInfinitely = IdleBetweenWorkloads = g_SelectionMade = 0;
}
