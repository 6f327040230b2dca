// A CSV log read back on a worker thread of its own, so that the graph window stays live while a
// large log is read: the window looks now and then whether the log has come.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "sensing/log_reader.h"

namespace platform {
class Thread;
}

class LogLoad {
public:
    // `read` runs on the worker and watches the token: a load dropped meanwhile stops it.
    using Reader = std::function<std::optional<LoadedLog>(std::stop_token)>;
    explicit LogLoad(Reader read);
    ~LogLoad();  // stops a read still going and waits for it
    LogLoad(const LogLoad&) = delete;
    LogLoad& operator=(const LogLoad&) = delete;

    bool done() const;
    // The log read (nullopt when it could not be read); once, after done().
    std::optional<LoadedLog> take();

private:
    struct Result {
        std::mutex mutex;
        bool done = false;
        std::optional<LoadedLog> log;
    };
    std::shared_ptr<Result> result_;
    std::unique_ptr<platform::Thread> thread_;
};
