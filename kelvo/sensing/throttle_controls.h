// The CPU Control area of the main window: the clock-modulation combo boxes and buttons, and
// the refresh that shows the controls of the mode in use.
#pragma once

#include <cstdint>

void FillThrottleCombos();
void ThrottleDialogProc();
void ThrottleStartStop(std::uint32_t processor);  // buttons 1088 (processor 0) and 1002 (processor 1)
