// The main window's workload controls of Monitor mode: the level combos and the per-processor
// Start/Stop buttons.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int> g_WorkloadOn[2];
extern int g_LastManualLevel;

void FillWorkloadCombos();
void WorkloadStartStop(
    std::uint32_t processor);  // the action of IDC_CPU0_WORKLOAD and IDC_CPU1_WORKLOAD
void SelectManualLevel();      // in both combos, the row of the last level started, else row 2

void ResetWorkloadControlState();
