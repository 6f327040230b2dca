// Starting and stopping a run by mode: the monitor in Monitor mode, the workload test in
// Workload test mode. This is the action of IDC_START_STOP; the Start buttons of a workload and of
// clock modulation take it when nothing runs, which starts the monitor.
#pragma once

void StartStopRun();
