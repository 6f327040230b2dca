// Loading the processors with the workload program: the entry set of the processor class, one
// processor's start and stop, and the main window's workload controls.
#pragma once

#include <atomic>
#include <cstdint>

// The entry set of one workload program build.
struct BurnixEntries {
    std::uint32_t (*Init)(std::uint32_t* context);
    std::uint32_t (*SetPowerLevel)(std::uint32_t level);
    std::uint32_t (*Start)(std::uint32_t processor);  // 0 started, 1 failed
    std::uint32_t (*Stop)(std::uint32_t processor);
    std::uint32_t (*Exit)();
};

// Bound by the workload program's selection at start-up; null while none is.
extern const BurnixEntries* g_Burnix;
const BurnixEntries& ObrinEntries();
const BurnixEntries& DunmarEntries();

extern std::atomic<int> g_WorkloadOn[2];
extern int g_LastManualLevel;

bool StartWorkload(std::uint32_t processor);  // false when it did not start
void StopWorkload(std::uint32_t processor);
void FillWorkloadCombos();
void WorkloadStartStop(std::uint32_t processor);  // the action of buttons 1006 and 1007
void SelectManualLevel();  // in both combos, the row of the last level started, else row 2

// The pid of the workload running on `processor`, 0 for none (for tests and status).
std::uint32_t WorkloadProcessId(std::uint32_t processor);

void ResetWorkloadControlState();  // stops every workload
