/*
 * Toggles the run of the current mode, choosing monitor or workload test from TestFlags at each
 * call.
 */
#include "testing/run_control.h"

#include "shared/settings.h"
#include "testing/monitor.h"
#include "testing/workload_test_runner.h"

void StartStopRun() {
    if (ReadFlags(g_Settings.TestFlags) & MonitorMode)
        StartStopMonitor();
    else
        StartStopTest();
}
