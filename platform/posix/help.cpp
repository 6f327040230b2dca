#include "platform/help.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "posix/hooks.h"

extern char** environ;

namespace platform::help {
namespace {

namespace fs = std::filesystem;

// A file that can be run: a folder passes access(X_OK) too, and then fails only in the
// background shell, where nobody sees it.
bool runnable(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

// The viewer as the shell would find it; empty when there is none.
fs::path find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return runnable(name) ? fs::path(name) : fs::path();
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        auto cut = dirs.find(':');
        fs::path candidate = fs::path(std::string(dirs.substr(0, cut))) / name;
        if (runnable(candidate)) return candidate;
        dirs.remove_prefix(cut == std::string_view::npos ? dirs.size() : cut + 1);
    }
    return {};
}

// Starts the host's viewer on the file; false when there is none or it cannot be started.
bool start_viewer(const fs::path& help_file) {
    const char* chosen = std::getenv("KELVO_HELP_VIEWER");
    fs::path viewer = find_program(chosen && *chosen ? chosen : "xdg-open");
    if (viewer.empty()) return false;
    // The viewer is the user's program and may outlive us: a short-lived shell starts it in
    // the background, so that it belongs to no process of ours.
    std::string shell = "/bin/sh", script = "\"$0\" \"$1\" </dev/null >/dev/null 2>&1 &";
    std::string program = viewer.string(), file = help_file.string();
    char* argv[] = {
        shell.data(), const_cast<char*>("-c"), script.data(), program.data(), file.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool show_contents(const fs::path& help_file) {
    std::error_code ec;
    if (!fs::is_regular_file(help_file, ec)) return false;
    // Without a desktop (no xdg-open, say) the front-end's own window shows the plain text.
    return start_viewer(help_file) || posix::show_text_window(help_file);
}

}  // namespace platform::help
