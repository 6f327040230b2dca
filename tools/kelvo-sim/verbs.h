// The verbs of the platform's command line. Each prints plain lines and returns the exit
// status: 0 on success, non-zero after a one-line reason on standard error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kelvo_sim {

// Both refuse while programs use the machine, naming them; `force` asks them to end first.
int boot(const std::filesystem::path& machine, const std::string& profile,
         std::optional<double> acceleration = std::nullopt, bool force = false, bool host = false);
int off(const std::filesystem::path& machine, bool force = false);
// The shipped profiles, "NAME  DESCRIPTION" a line, by name.
std::vector<std::string> profile_lines();
int profiles();
// The profile with every key written out (profile --template).
int profile_template(const std::string& profile);
int status(const std::filesystem::path& machine, bool json);
// Followers: they end when the machine is powered off (a boot anew goes on being followed).
int trace(const std::filesystem::path& machine, std::optional<double> seconds);
int trace_requests();  // what the drivers of that machine were asked

struct RegArgs {
    std::string action;  // query, add, delete
    std::string key;     // with its root: HKCU\Software\...
    std::optional<std::string> value;
    std::optional<std::string> type;
    std::optional<std::string> data;
};
int reg(const std::filesystem::path& machine, const RegArgs& args);

// ui: reads and drives the windows and message boxes of the machine's programs.
struct UiArgs {
    std::string verb;  // list, text, items, state, click, command, set, check, select, ...
    std::string window, control, value;
    std::optional<std::string> answer;  // box: the button to press
    std::optional<double> timeout;      // seconds; wait (10 unless given) and box (0)
};
// Adds the "ui" subcommand and its verbs to `app`; `args` receives what was given.
CLI::App* add_ui_command(CLI::App& app, UiArgs& args, std::string& machine_option);
int ui(const std::filesystem::path& machine, const UiArgs& args);

// fault ioctl CODE [--count N] | fault thread|wmi|power [--count N] [--after N] | fault clear |
// fault list
struct FaultArgs {
    std::string action;  // ioctl, thread, wmi, power, clear, list
    std::string code;
    std::int32_t count = -1;  // -1: until cleared
    std::int32_t after = 0;
    std::optional<std::uint32_t> level;  // power: the one power-information level to fail
};
int fault(const std::filesystem::path& machine, const FaultArgs& args);
// The faults the machine holds, one line each: "ioctl 0x00222004 2", "thread always after 1",
// "power 1 after 2", "power always after 0 level 5".
std::vector<std::string> fault_lines();

int resume(const std::filesystem::path& machine);

// force cpu N dts|freq|tm|duty VALUE | force clear
struct ForceArgs {
    std::string what;  // cpu, clear
    std::uint32_t processor = 0;
    std::string reading, value;
};
int force(const std::filesystem::path& machine, const ForceArgs& args);

// set ac on|off|fail
struct SetArgs {
    std::string what, value;
};
int set(const std::filesystem::path& machine,
        const SetArgs& args);  // a resume from standby for every program

// play FILE: the file's events, at their times after the model's now.
int play(const std::filesystem::path& machine, const std::string& file);

// lpt [--follow [--seconds N]]: the bytes the parallel ports' data logger received.
int lpt(const std::filesystem::path& machine, bool follow, std::optional<double> seconds);

int fail(const std::string& reason);  // prints "kelvo-sim: reason", returns 1

}  // namespace kelvo_sim
