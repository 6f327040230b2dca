// A monitor run or a workload test writes to the window, the pane, the log and the workloads only
// while it is current: stopping takes the lock, so nothing of a stopped run happens afterwards.
// A worker thread enters its run with a RunScope: from then on every results line it appends goes
// through the run, and its message boxes are let go of when the run stops.
#pragma once

#include <mutex>
#include <stop_token>

#include "platform/ui/message_box.h"

class RunGuard {
public:
    // Re-entrant: a write inside a write of the same thread (a results line while a field is
    // shown) goes through.
    template <class F>
    void Emit(F f) {
        std::lock_guard lock(output_);
        if (!stopped_) f();
    }
    bool Stopped();
    // Lets the run's boxes go first, so that a write waiting for a box ends, then waits for the
    // write in progress.
    void Stop();
    std::stop_token stop_token() const { return stop_.get_token(); }

private:
    std::recursive_mutex output_;
    bool stopped_ = false;
    std::stop_source stop_;
};

// The run the calling thread works for, null on the GUI thread.
RunGuard* CurrentRun();

class RunScope {
public:
    explicit RunScope(RunGuard& run);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    RunGuard* previous_;
    platform::ui::BoxOwner boxes_;
};
