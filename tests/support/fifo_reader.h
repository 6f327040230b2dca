// The reading end of a FIFO that a program's standard output goes to: a test reads what it
// needs of it, then goes away as `head -1` does.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/until.h"

namespace kelvo_test {

class FifoReader {
public:
    // Open before the writer starts, which then opens its end without waiting.
    explicit FifoReader(std::filesystem::path fifo) : fifo_(std::move(fifo)) {
        if (mkfifo(fifo_.c_str(), 0600) == 0)
            fd_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~FifoReader() {
        go_away();
        std::error_code ec;
        std::filesystem::remove(fifo_, ec);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    const std::filesystem::path& path() const { return fifo_; }

    // The first line, without its newline; empty when none came within `timeout_ms`.
    std::string first_line(int timeout_ms = 10000) {
        Until([&] { return read_some(), text_.find('\n') != std::string::npos; }, timeout_ms);
        auto end = text_.find('\n');
        return end == std::string::npos ? std::string() : text_.substr(0, end);
    }

    // Closes the reading end: the writer's next write finds nobody reading.
    void go_away() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    void read_some() {
        char buffer[4096];
        for (ssize_t got; fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            text_.append(buffer, static_cast<std::size_t>(got));
    }

    std::filesystem::path fifo_;
    int fd_ = -1;
    std::string text_;
};

}  // namespace kelvo_test
