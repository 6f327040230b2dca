#include "sensing/log_load.h"

#include "platform/thread.h"

LogLoad::LogLoad(Reader read) : result_(std::make_shared<Result>()) {
    auto body = [result = result_, read = std::move(read)](std::stop_token stop) {
        auto log = read(stop);
        std::lock_guard lock(result->mutex);
        result->log = std::move(log);
        result->done = true;
    };
    thread_ = platform::start_thread("kelvo log load", body);
    if (!thread_) body({});  // no thread to be had: read here rather than not at all
}

LogLoad::~LogLoad() = default;

bool LogLoad::done() const {
    std::lock_guard lock(result_->mutex);
    return result_->done;
}

std::optional<LoadedLog> LogLoad::take() {
    std::lock_guard lock(result_->mutex);
    auto log = std::move(result_->log);
    result_->log.reset();
    return log;
}
