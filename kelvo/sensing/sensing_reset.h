// All of thermal sensing, clock modulation and logging back at its start-up state, so that
// each start-up (and each test) begins clean.
#pragma once

void ResetSensingState();
