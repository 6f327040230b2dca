// kelvo-sim: the command line of the simulated validation platform.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "common/machine_option.h"
#include "common/number_ranges.h"
#include "platform/console.h"
#include "platform/sim/machine.h"
#include "platform/sim/machine_holders.h"
#include "verbs.h"

namespace {

// The verbs of the command line and what their options fill in.
struct Commands {
    std::string machine_option;
    CLI::App *boot = nullptr, *off = nullptr, *profiles = nullptr, *status = nullptr,
             *trace = nullptr, *reg = nullptr, *resume = nullptr, *force = nullptr, *set = nullptr,
             *fault = nullptr, *play = nullptr, *lpt = nullptr, *ui = nullptr,
             *profile_verb = nullptr;
    std::string profile = platform::sim::kDefaultProfile;
    std::optional<double> acceleration;
    std::string template_profile = platform::sim::kDefaultProfile;
    bool write_template = false;
    bool end_holders = false;
    bool host = false;
    bool json = false;
    std::optional<double> seconds;
    bool requests = false;
    kelvo_sim::RegArgs reg_args;
    kelvo_sim::ForceArgs force_args;
    kelvo_sim::SetArgs set_args;
    kelvo_sim::FaultArgs fault_args;
    std::string play_file;
    bool follow = false;
    std::optional<double> lpt_seconds;
    kelvo_sim::UiArgs ui_args;
};

// boot, off, profiles and status: the machine as a whole.
void AddMachineCommands(CLI::App& app, Commands& c) {
    c.boot = app.add_subcommand("boot", "create or reset the machine from a profile");
    c.boot->add_option("--profile", c.profile, "profile NAME (shipped) or FILE (.toml)");
    c.boot
        ->add_option("--acceleration", c.acceleration,
                     "model seconds per second of the clock, over the profile's own")
        ->check(number_ranges::Within(0.001, 1000, "a factor from 0.001 to 1000"));

    c.boot->add_flag("--host", c.host,
                     "take the processors, sensors, fans, zones, ACPI tables and power source from "
                     "the running kernel (the profile's [host] root, else /); the rest stays "
                     "simulated");
    constexpr const char* kForceHelp =
        "end the programs that use the machine first (as their Exit does; up to 10 s)";
    c.boot->add_flag("--force", c.end_holders, kForceHelp);
    c.off = app.add_subcommand("off", "power the machine off");
    c.off->add_flag("--force", c.end_holders, kForceHelp);

    c.profiles = app.add_subcommand("profiles", "list the shipped profiles for boot --profile");
    c.profile_verb = app.add_subcommand(
        "profile", "write a profile whole, every key at the value the machine gets (--template)");
    c.profile_verb
        ->add_flag("--template", c.write_template, "write it: a file to copy and change (required)")
        ->required();
    c.profile_verb->add_option("--profile", c.template_profile,
                               "profile NAME (shipped) or FILE (.toml); default: the default one");

    c.status = app.add_subcommand("status", "what the machine is and holds");
    c.status->add_flag("--json", c.json, "one JSON object");
}

void AddTraceCommand(CLI::App& app, Commands& c) {
    c.trace = app.add_subcommand("trace", "print the debugger output as it arrives");
    c.trace->add_option("--seconds", c.seconds, "stop after this long (seconds, or 90s, 5m, 2h)")
        ->transform(number_ranges::Seconds());
    c.trace->add_flag(
        "--requests", c.requests,
        "print the drivers' latest requests instead, \"SERVICE CODE ok|failed IN OUT\"");
}

void AddRegistryCommand(CLI::App& app, Commands& c) {
    c.reg = app.add_subcommand("reg", "query, add or delete registry keys and values");
    c.reg->add_option("action", c.reg_args.action, "query, add or delete")
        ->required()
        ->check(CLI::IsMember({"query", "add", "delete"}));
    c.reg->add_option("key", c.reg_args.key, "HKLM\\... or HKCU\\...")->required();
    c.reg->add_option("value", c.reg_args.value, "value name (\"\" for the default value)");
    c.reg->add_option("type", c.reg_args.type, "REG_DWORD, REG_SZ, REG_BINARY, ...");
    c.reg->add_option("data", c.reg_args.data, "number, text or hex digits");
}

void AddFaultCommand(CLI::App& app, Commands& c) {
    c.fault = app.add_subcommand(
        "fault",
        "make a driver control code, thread starts, WMI opens or power-information calls fail, or clear the faults");
    c.fault->add_option("action", c.fault_args.action, "ioctl, thread, wmi, power, clear or list")
        ->required()
        ->check(CLI::IsMember({"ioctl", "thread", "wmi", "power", "clear", "list"}));
    c.fault->add_option("code", c.fault_args.code, "the control code (ioctl)");
    // What the machine's fault records count in.
    constexpr unsigned long kMostCalls = 2147483647;
    c.fault
        ->add_option("--count", c.fault_args.count,
                     "fail this many requests or calls (default: until cleared)")
        ->check(number_ranges::Between(1, kMostCalls, "calls"));
    c.fault
        ->add_option("--after", c.fault_args.after,
                     "thread, wmi, power: let this many calls succeed first (default: 0)")
        ->check(number_ranges::Between(0, kMostCalls, "calls"));
    c.fault->add_option(
        "--level", c.fault_args.level,
        "power: fail only the calls of this power-information level (default: every level)");
}

// resume, force, set, fault, play and lpt: what a lab does to a running machine.
void AddLabCommands(CLI::App& app, Commands& c) {
    c.resume =
        app.add_subcommand("resume", "deliver a resume from standby to the machine's programs");

    c.force = app.add_subcommand(
        "force", "pin a processor's reading (force cpu N dts|freq|tm|duty VALUE), or clear");
    c.force->add_option("what", c.force_args.what, "cpu or clear")
        ->required()
        ->check(CLI::IsMember({"cpu", "clear"}));
    c.force->add_option("processor", c.force_args.processor, "processor number");
    c.force->add_option("reading", c.force_args.reading, "dts, freq, tm or duty");
    c.force->add_option("value", c.force_args.value, "the value to show");

    c.set = app.add_subcommand("set", "the power source: set ac on|off|fail");
    c.set->add_option("what", c.set_args.what, "ac")->required();
    c.set->add_option("value", c.set_args.value, "on, off or fail")->required();

    AddFaultCommand(app, c);

    c.play = app.add_subcommand(
        "play",
        "schedule the [[event]] tables of a file, their times counted from now (model time)");
    c.play->add_option("file", c.play_file, "a TOML file of [[event]] tables")->required();

    c.lpt = app.add_subcommand(
        "lpt", "the bytes written to the parallel ports, as their data logger shows them");
    c.lpt->add_flag("--follow", c.follow, "go on printing bytes as they arrive");
    c.lpt
        ->add_option("--seconds", c.lpt_seconds,
                     "with --follow: stop after this long (seconds, or 90s, 5m, 2h)")
        ->transform(number_ranges::Seconds());
}

// --machine before or after the verb.
void AddMachineOptions(CLI::App& app, Commands& c) {
    app.add_option("--machine", c.machine_option,
                   "machine directory (default: $KELVO_MACHINE, else the per-user machine)")
        ->check(machine_option::NotEmpty());
    for (auto* sub : {c.boot, c.off, c.status, c.trace, c.reg, c.fault, c.resume, c.force, c.set,
                      c.play, c.lpt, c.profile_verb})
        sub->add_option("--machine", c.machine_option, "machine directory")
            ->check(machine_option::NotEmpty());
}

// The machine the verb works on; the default one is said on stderr.
std::filesystem::path SelectMachine(const Commands& c) {
    if (!c.machine_option.empty()) platform::sim::select_machine(c.machine_option);
    auto machine = platform::sim::machine_dir();
    if (auto note = platform::sim::default_machine_note("kelvo-sim"); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    return machine;
}

int RunCommand(const Commands& c, const std::filesystem::path& machine) {
    if (*c.boot) return kelvo_sim::boot(machine, c.profile, c.acceleration, c.end_holders, c.host);
    if (*c.off) return kelvo_sim::off(machine, c.end_holders);
    if (*c.status) return kelvo_sim::status(machine, c.json);
    if (*c.trace) {
        if (!platform::sim::is_booted(machine))
            return kelvo_sim::fail("no machine in " + machine.string() + " (boot it first)");
        return c.requests ? kelvo_sim::trace_requests() : kelvo_sim::trace(machine, c.seconds);
    }
    if (*c.ui) return kelvo_sim::ui(machine, c.ui_args);
    if (*c.resume) return kelvo_sim::resume(machine);
    if (*c.force) return kelvo_sim::force(machine, c.force_args);
    if (*c.set) return kelvo_sim::set(machine, c.set_args);
    if (*c.play) return kelvo_sim::play(machine, c.play_file);
    if (*c.lpt) return kelvo_sim::lpt(machine, c.follow, c.lpt_seconds);
    if (*c.fault) {
        if (c.fault_args.action == "ioctl" && c.fault_args.code.empty())
            return kelvo_sim::fail("fault ioctl needs the CODE");
        return kelvo_sim::fault(machine, c.fault_args);
    }
    return kelvo_sim::reg(machine, c.reg_args);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (`kelvo-sim trace | head -1`) ends a verb as its own end does.
    platform::console::ignore_broken_pipe();
    // Its verbs and followers look at and drive the machine; they never hold it.
    platform::sim::use_machines_unheld();
    CLI::App app{"kelvo-sim: the simulated validation platform that kelvo runs on"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("kelvo-sim ") + KELVO_VERSION);
    Commands c;
    AddMachineCommands(app, c);
    AddTraceCommand(app, c);
    AddRegistryCommand(app, c);
    AddLabCommands(app, c);
    c.ui = kelvo_sim::add_ui_command(app, c.ui_args, c.machine_option);
    AddMachineOptions(app, c);
    CLI11_PARSE(app, argc, argv);
    if (*c.profiles) return kelvo_sim::profiles();
    if (*c.profile_verb) return kelvo_sim::profile_template(c.template_profile);
    return RunCommand(c, SelectMachine(c));
}
