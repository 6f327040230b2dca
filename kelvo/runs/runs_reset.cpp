#include "runs/runs_reset.h"

#include "runs/monitor.h"
#include "runs/runs_state.h"
#include "runs/workload_control.h"
#include "runs/workload_levels.h"
#include "runs/workload_processes.h"
#include "runs/workload_test_runner.h"

void ResetRunsState() {
    ResetMonitorState();
    ResetWorkloadTestState();
    ResetWorkloadControlState();
    ResetWorkloadProcessesState();
    ResetWorkloadLevelsState();
    g_Running = false;
}
