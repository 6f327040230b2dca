#include "platform/thread.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "posix/hooks.h"

namespace platform {

struct Thread::State {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    // Declared last, so destroyed first: the thread is gone before the mutex and condition
    // variable it uses.
    std::jthread thread;
};

void name_this_thread(std::string_view name) {
    // The kernel keeps 15 bytes and refuses a longer name.
    std::string kept(name.substr(0, 15));
    pthread_setname_np(pthread_self(), kept.c_str());
}

Thread::Thread(std::string name, std::function<void(std::stop_token)> body)
    : state_(std::make_shared<State>()) {
    state_->thread = std::jthread(
        [state = state_.get(), name = std::move(name), body = std::move(body)](std::stop_token st) {
            name_this_thread(name);
            body(st);
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->done_cv.notify_all();
        });
}

Thread::~Thread() {
    request_stop();
    if (state_->thread.joinable()) state_->thread.join();
}

void Thread::request_stop() {
    state_->thread.request_stop();
}

bool Thread::wait(std::uint32_t timeout_ms) {
    std::unique_lock lock(state_->mutex);
    auto done = [this] { return state_->done; };
    if (timeout_ms == 0xFFFFFFFF) {
        state_->done_cv.wait(lock, done);
        return true;
    }
    return state_->done_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), done);
}

std::unique_ptr<Thread> start_thread(std::string name, std::function<void(std::stop_token)> body) {
    if (posix::thread_start_fails()) return nullptr;  // the machine says this start fails
    try {
        return std::make_unique<Thread>(std::move(name), std::move(body));
    } catch (const std::system_error&) {
        return nullptr;
    }
}

bool Thread::finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

void sleep_unless_stopped(const std::stop_token& stop, std::uint32_t ms) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate stays false, so a spurious wakeup goes back to waiting; a stop request or the
    // timeout ends it.
    cv.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
}

}  // namespace platform
