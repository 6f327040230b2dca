#include "runs/runs_state.h"

std::atomic<bool> g_Running{false};
