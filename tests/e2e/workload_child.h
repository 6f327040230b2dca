// A workload program started on a test's machine with a command line, its console captured to
// a file. It dies with the test (the parent-death signal covers a test that crashes) and is
// killed and reaped when the test ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

extern char** environ;

namespace kelvo_test {

class WorkloadChild {
public:
    // `args` follow the program's file name.
    WorkloadChild(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& machine)
        : console_dir_(make_temp_dir("kelvo-console")) {
        std::vector<std::string> argv_text{program};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "KELVO_MACHINE=", 14) != 0) env_text.emplace_back(*e);
        env_text.push_back("KELVO_MACHINE=" + machine.string());
        std::vector<char*> argv, envp;
        for (auto& a : argv_text) argv.push_back(a.data());
        for (auto& e : env_text) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        std::string console = (console_dir_ / "console").string();
        pid_t parent = getpid();

        pid_ = fork();
        if (pid_ == 0) {  // only async-signal-safe calls until the program runs
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            int in = open("/dev/null", O_RDONLY);
            int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~WorkloadChild() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(console_dir_, ec);
    }
    WorkloadChild(const WorkloadChild&) = delete;
    WorkloadChild& operator=(const WorkloadChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The exit code once the program ended within `timeout_ms`, read as the signed byte the
    // host keeps of it (-1 stays -1); 1000 when a signal ended it.
    std::optional<int> wait(int timeout_ms) {
        if (status_) return status_;
        for (int waited = 0;; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000;
                return status_;
            }
            if (waited >= timeout_ms) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // What it wrote to its standard output and error.
    std::string console() const { return slurp(console_dir_ / "console"); }

private:
    std::filesystem::path console_dir_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace kelvo_test
