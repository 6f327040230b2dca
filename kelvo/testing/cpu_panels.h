// The fields of the CPU 0 and CPU 1 panels and of the zone temperature in the main window, as
// the monitor, the workload test and start-up write them. Only processors 0 and 1 have fields.
#pragma once

#include <string>

void ShowCState(int state, int cpu);
void ShowZoneTemperature(int degrees);  // also to the parallel port, when it is a reading

// "C0/C1", "C2", "C3" or "--" for an idle state; the change texts around it.
std::string CStateText(int state);
std::string CStateChangeText(int state);
