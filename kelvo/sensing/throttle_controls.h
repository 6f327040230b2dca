// The clock-modulation controls of the main window's CPU Control area: the level combos and the
// per-processor Start/Stop buttons.
#pragma once

#include <cstdint>

void FillThrottleCombos();
// Selects in each combo the entry of what is engaged now; false, traced, when a state cannot be
// read (the rest of the refresh is then skipped).
bool ShowThrottleStates();

// The modulation button of processor 0 (IDC_CPU0_THROTTLE) or 1 (IDC_CPU1_THROTTLE) up to where an
// engaged level starts the monitor: true when it engaged one, and the caller then starts the
// monitor if nothing runs and calls ShowThrottleEngaged. A button that shows "Stop" releases its
// processor.
bool PressThrottleButton(std::uint32_t processor);
void ShowThrottleEngaged(std::uint32_t processor);  // the combo disabled, the button "Stop"
