// The application: one instance per machine, running the main dialog modally.
#pragma once

#include <functional>

// Runs the tool on the installed front-end; returns the process's exit status (1 after an
// abandoned start-up). A second instance brings the first one forward and returns 0.
int RunMonitorApp();
// The same, with `second_instance` deciding what a second instance does and returns.
int RunMonitorApp(const std::function<int()>& second_instance);

// Restores the running instance's window and brings it to the front; returns its process id,
// 0 when no window of it was found.
unsigned BringFirstInstanceForward();

// Asks the main window, from any thread, to close as its close box would.
void RequestMainWindowClose();
