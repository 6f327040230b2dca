// The fields of the CPU 0 and CPU 1 panels and of the zone temperature in the main window, as
// the monitor, the workload test and start-up write them. Only processors 0 and 1 have fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

void ShowFrequency(std::uint32_t processor, std::uint32_t mhz);
void ShowDts(std::uint32_t processor, std::optional<int> celsius);  // ">%d" of TjMax without one
void ShowCState(int state, int cpu);
// The Thermal Monitor's state: the mark the window's colouring reads, and the field's text.
void MarkThermalMonitor(std::uint32_t processor, bool active);
void ShowThermalMonitor(std::uint32_t processor, bool active);
void ShowZoneTemperature(int degrees);  // also to the parallel port, when it is a reading
void ClearPanels();

// At a run's set-up: each processor's Thermal Monitor state into its mark, without field or line,
// on a processor that has one. Written through the run.
class RunGuard;
void MarkThermalMonitors(
    RunGuard& run);  // a run has stopped: "--" in the readouts and the C-states, the zone at 0

// "C0/C1", "C2", "C3" or "--" for an idle state; the change texts around it.
std::string CStateText(int state);
std::string CStateChangeText(int state);
