// Children are forked by one thread of the process that lives as long as the process, and ask
// the kernel to kill them when that thread (and so the process) ends; a child whose parent is
// already gone before the request took effect ends at once.
#include "platform/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/machine_dirs.h"
#include "platform/os.h"
#include "platform/thread.h"

extern char** environ;

namespace platform::processes {
namespace {

constexpr std::uint32_t kErrorFileNotFound = 2;

// Runs fork requests on its own thread, which never ends before the process.
class Spawner {
public:
    static Spawner& instance() {
        static Spawner* s = new Spawner;  // never destroyed: the thread lives to the end
        return *s;
    }
    pid_t spawn(const std::string& path, std::vector<std::string> args,
                std::vector<std::string> env) {
        std::unique_lock lock(mutex_);
        request_ = [&] { return fork_exec(path, args, env); };
        done_ = false;
        wake_.notify_all();
        finished_.wait(lock, [&] { return done_; });
        return result_;
    }

private:
    Spawner() {
        std::thread([this] {
            name_this_thread("process spawn");
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [&] { return request_ != nullptr; });
                result_ = request_();
                request_ = nullptr;
                done_ = true;
                finished_.notify_all();
            }
        }).detach();
    }

    static pid_t fork_exec(const std::string& path, std::vector<std::string>& args,
                           std::vector<std::string>& env) {
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The child reports a failed exec through a pipe that a successful exec closes: the
        // call returns once the program really runs, or with its failure.
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) return -1;
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            // Only what is safe between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
            }
            execve(path.c_str(), argv.data(), envp.data());
            int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof error);
            (void)ignored;
            _exit(127);
        }
        close(report[1]);
        int error = 0;
        ssize_t got = pid > 0 ? read(report[0], &error, sizeof error) : 0;
        close(report[0]);
        if (pid > 0 && got == static_cast<ssize_t>(sizeof error)) {
            int status = 0;
            waitpid(pid, &status, 0);
            return -1;
        }
        return pid;
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::function<pid_t()> request_;
    bool done_ = false;
    pid_t result_ = -1;
};

// The parent's environment, the machine it runs on named in it: a program started on a machine
// runs on that machine, however the parent chose it.
// The state letter of /proc/<pid>/stat: T for a signal's stop, t for a tracer's.
bool stopped_by_signal(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    auto name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
    char state = stat[name_end + 2];
    return state == 'T' || state == 't';
}

std::vector<std::string> child_environment() {
    constexpr std::string_view kMachine = "KELVO_MACHINE=";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with(kMachine)) env.emplace_back(*e);
    env.push_back(std::string(kMachine) + base::machine_dir().string());
    return env;
}

}  // namespace

Process::~Process() {
    if (!ended_) terminate(1);
}

bool Process::terminate(std::uint32_t) {
    if (ended_) return false;
    kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    while (waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return true;
}

bool Process::running() {
    if (ended_) return false;
    int status = 0;
    if (waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == static_cast<pid_t>(pid_))
        ended_ = true;
    return !ended_;
}

ProcessState Process::state() {
    if (!running()) return ProcessState::Ended;
    // Not reaped, so the id is still this child's.
    return stopped_by_signal(static_cast<pid_t>(pid_)) ? ProcessState::Stopped
                                                       : ProcessState::Running;
}

std::unique_ptr<Process> create_process(const std::string& application,
                                        const std::string& command_line, std::uint32_t& error) {
    error = 0;
    std::string path = (os::executable_dir() / application).string();
    if (application.find('/') != std::string::npos || application.find('\\') != std::string::npos ||
        access(path.c_str(), X_OK) != 0) {
        error = kErrorFileNotFound;
        return nullptr;
    }
    std::vector<std::string> args;
    std::istringstream words(command_line);
    for (std::string word; words >> word;) args.push_back(word);
    if (args.empty()) args.push_back(application);
    pid_t pid = Spawner::instance().spawn(path, std::move(args), child_environment());
    if (pid < 0) {
        error = 8;  // ERROR_NOT_ENOUGH_MEMORY: no process could be made
        return nullptr;
    }
    return std::unique_ptr<Process>(new Process(static_cast<std::uint32_t>(pid)));
}

}  // namespace platform::processes
