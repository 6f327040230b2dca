/*
 * Holds the shared sensing values, which start at zero or false.
 */
#include "sensing/sensing_state.h"

std::int32_t g_TjMax = 0;
std::atomic<std::uint32_t> g_DutyValue[MaxProcessors];
std::atomic<bool> g_ModulationEngaged{false};
