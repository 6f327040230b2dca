// Every global of the tool returns to its start-up state here, subsystem by subsystem, so that each
// start-up (and each test) begins clean.
#pragma once

void ResetSharedState();
