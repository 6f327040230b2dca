// A monitor run or a workload test writes to the window, the pane, the log and the workloads only
// while it is current: stopping takes the lock, so nothing of a stopped run happens afterwards.
#pragma once

#include <mutex>

struct RunGuard {
    std::mutex output;
    bool stopped = false;
    template <class F>
    void Emit(F f) {
        std::lock_guard lock(output);
        if (!stopped) f();
    }
    bool Stopped() {
        std::lock_guard lock(output);
        return stopped;
    }
    void Stop() {
        std::lock_guard lock(output);
        stopped = true;
    }
};
