// Workload test mode: a timed test that loads the processors level by level and stops at the
// first level where a processor protects itself; a polling thread keeps the panels current.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

extern std::atomic<int> g_FreqDropDetected;
extern std::atomic<int> g_ThermalMonitorDetected;
extern std::atomic<int> g_DutyCycleDetected;
extern int g_ProgressStep;

int StartStopTest();  // the workload-test action of IDC_START_STOP
void SetupTestProgress(std::uint32_t test_flags);
void StopTestThreads();  // ends the test and polling threads and waits for them (teardown)

// The levels a test runs, in order: (row, column) of each selected cell.
struct TestCell {
    std::uint32_t row, column;
};
bool NextCell(std::uint32_t order, std::uint32_t& row, std::uint32_t& column);

// The polling thread's set-up and one poll, as its thread runs them.
class RunGuard;
class TestPoller {
public:
    explicit TestPoller(std::shared_ptr<RunGuard> run);
    ~TestPoller();
    void SetUp();
    void Poll();

private:
    struct State;
    std::unique_ptr<State> state_;
};

void ResetWorkloadTestState();
