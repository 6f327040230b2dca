#include "testing/testing_state.h"

#include "testing/monitor.h"

std::atomic<bool> g_Running{false};

void ResetTestingState() {
    ResetMonitorState();
    g_Running = false;
}
