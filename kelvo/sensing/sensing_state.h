// State of thermal sensing and clock modulation shared with the rest of the tool.
#pragma once

#include <atomic>
#include <cstdint>

#include "shared/app_state.h"

extern std::int32_t g_TjMax;  // degrees Celsius, 100 or 85

// Per processor, the duty value last read (0: not modulated); the monitor and test threads
// write it, the window's colouring reads it.
extern std::atomic<std::uint32_t> g_DutyValue[MaxProcessors];
extern std::atomic<bool> g_ModulationEngaged;  // modulation engaged from the window may be on
