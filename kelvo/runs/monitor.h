// Monitor mode: a worker that samples every processor each poll period, shows the readings in
// the main window and reports each change in the results pane.
#pragma once

#include <cstdint>
#include <memory>

int StartStopMonitor();    // the Monitor-mode action of IDC_START_STOP
void StopMonitorThread();  // ends a running monitor thread and waits for it (teardown)

void UpdateStartButtonLabel();
void ShowInitialReadings();  // start-up, once the test's progress bar is set up
std::uint32_t RefreshProcessorPolicy(bool on_ac);

// The monitor's set-up and one poll, as its thread runs them (also measured by the benchmark).
class RunGuard;
class MonitorPoller {
public:
    MonitorPoller();  // a run of its own, always current
    explicit MonitorPoller(std::shared_ptr<RunGuard> run);
    ~MonitorPoller();
    void SetUp();
    void Poll();
    bool aborted() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

void ResetMonitorState();
