// What start-up has done by the time workloads can run: the support driver, the processor check,
// the workload program's selection, the processor API, the processor count, TjMax and the level
// table. Returns what the workload program's Init answered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "hw/workload_select.h"
#include "ospm/ospm_settings.h"
#include "ospm/ospm_state.h"
#include "runs/workload_levels.h"
#include "runs/workload_processes.h"
#include "sensing/digital_thermal_sensor.h"
#include "shared/app_state.h"

namespace kelvo_test {

// What start-up has done by the time the monitor can run: the support driver, the processor
// check, the processor API, the processor count, TjMax, a supported OS and the captured OSPM
// configurations.
inline void StartUpToMonitor() {
    EXPECT_EQ(SetupSupportDriver(), 1);
    EXPECT_EQ(PerformProcessorCheck(&g_ProcessorInfo), 0u);
    EXPECT_EQ(InitPollexPointers(), 1);
    CallGetProcessorCount(&g_ProcessorCount);
    EXPECT_EQ(DetermineTjMax(), 1);
    g_OsCode = 8;
    CaptureOspmConfigurations();  // what a test restores
}

inline std::uint32_t StartUpToWorkloads() {
    StartUpToMonitor();
    SelectWorkloadProgram(&g_ProcessorInfo);
    std::uint32_t context = 1;
    const BurnixEntries* burnix = BoundBurnix();
    std::uint32_t init = burnix ? burnix->Init(&context) : 1;
    BuildWorkloadLevelTable();
    return init;
}

}  // namespace kelvo_test
