// The main window's CPU Control area as a whole: the refresh that shows the controls of the mode
// in use, and the clock-modulation buttons, which start the monitor when they engage a level
// while nothing runs.
#pragma once

#include <cstdint>

void ThrottleDialogProc();
void ThrottleStartStop(std::uint32_t processor);  // IDC_CPU0_THROTTLE (processor 0) and
                                                  // IDC_CPU1_THROTTLE (processor 1)
