/*
 * Defines the run flag, atomic so that threads can share it.
 */
#include "testing/testing_state.h"

std::atomic<bool> g_Running{false};
