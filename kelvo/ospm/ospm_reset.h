// All of OS power management back at its start-up state, so that each start-up (and each
// test) begins clean.
#pragma once

void ResetOspmState();
