/*
 * Resets the testing parts in turn, with the monitor thread stopped and waited for first so that
 * it cannot poll while the rest is reset; g_Running is cleared last.
 */
#include "testing/testing_reset.h"

#include "testing/monitor.h"
#include "testing/testing_state.h"
#include "testing/workload_control.h"
#include "testing/workload_levels.h"
#include "testing/workload_processes.h"
#include "testing/workload_test_runner.h"

void ResetTestingState() {
    ResetMonitorState();
    ResetWorkloadTestState();
    ResetWorkloadControlState();
    ResetWorkloadProcessesState();
    ResetWorkloadLevelsState();
    g_Running = false;
}
