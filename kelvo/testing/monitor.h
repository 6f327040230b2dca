// Monitor mode: a worker that samples every processor each poll period, shows the readings in
// the main window and reports each change in the results pane.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

int StartStopMonitor();  // the Monitor-mode action of button 1005
void StopMonitorThread();  // ends a running monitor thread and waits for it (teardown)

void ShowCState(int state, int cpu);
void ShowZoneTemperature(int degrees);
void UpdateStartButtonLabel();
void ShowInitialReadings();  // start-up, once the test's progress bar is set up
std::uint32_t RefreshProcessorPolicy(bool on_ac);

// One poll's values for the CSV log.
struct MonitorSample {
    int hour = 0, minute = 0, second = 0;
    std::uint32_t mhz[2] = {0, 0};
    int dts[2] = {0, 0};  // the last valid temperatures, 0 without one
    std::uint32_t duty = 0;
};
std::string SampleLine(const MonitorSample& sample);

// "C0/C1", "C2", "C3" or "--" for an idle state; the change texts around it.
std::string CStateText(int state);
std::string CStateChangeText(int state);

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
