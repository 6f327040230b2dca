// The application: one instance per machine, running the main dialog modally.
#pragma once

#include <functional>
#include <string>

// Runs the tool on the installed front-end; returns the process's exit status (1 after an
// abandoned start-up). A second instance brings the first one forward and returns 0.
int RunMonitorApp();
// The same, with `second_instance` deciding what a second instance does and returns.
int RunMonitorApp(const std::function<int()>& second_instance);

// Restores the running instance's window and brings it to the front; returns its process id,
// 0 when no window of it was found.
unsigned BringFirstInstanceForward();

// The instance that runs already: its process and the file name of its program ("kelvo",
// "kelvo-cli"). Known from the instance event it holds, so from the moment it runs, before any
// window of it is up; pid 0 when it ended meanwhile.
struct RunningInstance {
    unsigned pid = 0;
    std::string program;
};
RunningInstance FirstInstance();

// Asks the main window, from any thread, to close as its close box would.
void RequestMainWindowClose();
