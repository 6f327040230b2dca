#include "testing/testing_state.h"

#include "sensing/readings_feed.h"
#include "testing/monitor.h"
#include "testing/workload_control.h"
#include "testing/workload_levels.h"
#include "testing/workload_processes.h"
#include "testing/workload_test.h"

std::atomic<bool> g_Running{false};

void ResetTestingState() {
    ResetMonitorState();
    ResetWorkloadTestState();
    ResetWorkloadControlState();
    ResetWorkloadProcessesState();
    ResetWorkloadLevelsState();
    ResetReadingsFeed();
    g_Running = false;
}
