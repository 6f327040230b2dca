/*
 * Tracks the run each thread works for and marks a run stopped under the lock its writes take.
 */
#include "shared/run_guard.h"

#include <utility>

namespace {

thread_local RunGuard* t_CurrentRun = nullptr;

}  // namespace

bool RunGuard::Stopped() {
    std::lock_guard lock(output_);
    return stopped_;
}

void RunGuard::Stop() {
    stop_.request_stop();
    std::lock_guard lock(output_);
    stopped_ = true;
}

RunGuard* CurrentRun() {
    return t_CurrentRun;
}

// Keeping the previous run lets scopes nest, provided they end in reverse order.
RunScope::RunScope(RunGuard& run)
    : previous_(std::exchange(t_CurrentRun, &run)), boxes_(run.stop_token()) {}

RunScope::~RunScope() {
    t_CurrentRun = previous_;
}
