#include "runs/run_control.h"

#include "runs/monitor.h"
#include "runs/workload_test_runner.h"
#include "shared/settings.h"

void StartStopRun() {
    if (ReadFlags(g_Settings.TestFlags) & MonitorMode)
        StartStopMonitor();
    else
        StartStopTest();
}
