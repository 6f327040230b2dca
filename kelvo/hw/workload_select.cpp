/*
 * Maps the processor model to a workload class and program name held in globals. An unflagged
 * processor or unlisted model leaves both as they were, so callers must look at the globals, not
 * the return value.
 */
#include "hw/workload_select.h"

#include "hw/processor_check.h"

WorkloadClass g_WorkloadClass = WorkloadClass::None;
const char* g_WorkloadProgram = nullptr;

int SelectWorkloadProgram(const ProcessorInfo* info) {
    if (!info->IsSavrinM) return 1;
    switch (info->CPUModel) {
        case 6:
        case 15:
            g_WorkloadClass = WorkloadClass::Dunmar;
            g_WorkloadProgram = "DunmarBurnixVer0p3.exe";
            break;
        case 14:
            g_WorkloadClass = WorkloadClass::Obrin;
            g_WorkloadProgram = "ObrinBurnixVer1p0.exe";
            break;
        default:
            break;
    }
    return 1;
}

void ResetWorkloadSelectState() {
    g_WorkloadClass = WorkloadClass::None;
    g_WorkloadProgram = nullptr;
}
