#include "platform/os.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/thread.h"

namespace platform::os {

std::optional<std::string> current_directory(std::size_t capacity) {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return std::nullopt;
    auto text = utf8_to_cp1252(buffer);
    if (text) text = files::system_path(*text);
    if (!text || text->size() + 1 > capacity) return std::nullopt;
    return text;
}

}  // namespace platform::os

namespace platform::os {

std::filesystem::path executable_path() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

std::filesystem::path executable_dir() {
    auto exe = executable_path();
    std::error_code ec;
    return exe.empty() ? std::filesystem::current_path(ec) : exe.parent_path();
}

void on_terminate_request(std::function<void()> request) {
    on_terminate_request([request = std::move(request)](int, std::string_view) { request(); });
}

void on_terminate_request(std::function<void(int exit_status, std::string_view name)> request) {
    // The signals are taken from every thread and waited for by one of ours, so the request
    // runs as ordinary code rather than inside a signal handler.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, request = std::move(request)] {
        name_this_thread("signal wait");
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            request(128 + sig, sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "SIGTERM");
        }
    }).detach();
}

}  // namespace platform::os

namespace platform::os {

std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(getpid());
}

}  // namespace platform::os

namespace platform::os {

std::string error_text(std::uint32_t error) {
    // The codes the platform answers with for what the host refused, and the host's reason.
    struct Known {
        std::uint32_t code;
        int host;
    };
    static constexpr Known kKnown[] = {
        {2, ENOENT}, {3, ENOENT}, {5, EACCES}, {8, ENOMEM}, {112, ENOSPC},
    };
    for (const Known& k : kKnown)
        if (k.code == error) return std::strerror(k.host);
    return "error " + std::to_string(error);
}

}  // namespace platform::os
