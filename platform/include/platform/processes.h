// Programs started by the system: found beside the running executable only, started without a
// window, ended by termination. None outlives the program that started it, also when that
// program is killed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"

namespace platform::processes {

// A started process as its starter finds it: running (or ready to), stopped by a signal (a
// debugger's or a job control's stop), or ended, by itself or by somebody else's kill.
enum class ProcessState { Running, Stopped, Ended };

class PLATFORM_API Process {
public:
    ~Process();  // terminates the process if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    std::uint32_t pid() const { return pid_; }
    bool terminate(std::uint32_t exit_code);  // ends it and waits until it is gone
    bool running();
    ProcessState state();  // an ended process is reaped here, as by running()

private:
    friend std::unique_ptr<Process> create_process(const std::string&, const std::string&,
                                                   std::uint32_t&);
    explicit Process(std::uint32_t pid) : pid_(pid) {}
    std::uint32_t pid_;
    bool ended_ = false;
};

// `application` is a file name without a folder; `command_line` is split at spaces into the
// program's arguments, its first word being the program's own name. Null on failure, `error`
// holding the OS's code (2: the file is not there).
PLATFORM_API std::unique_ptr<Process> create_process(const std::string& application,
                                                     const std::string& command_line,
                                                     std::uint32_t& error);

}  // namespace platform::processes
