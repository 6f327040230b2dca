// kelvo-sim: the command line of the simulated validation platform.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "common/machine_option.h"
#include "common/number_ranges.h"
#include "platform/console.h"
#include "platform/sim/machine.h"
#include "platform/sim/machine_holders.h"
#include "verbs.h"

int main(int argc, char** argv) {
    // A reader that goes away (`kelvo-sim trace | head -1`) ends a verb as its own end does.
    platform::console::ignore_broken_pipe();
    // Its verbs and followers look at and drive the machine; they never hold it.
    platform::sim::use_machines_unheld();
    CLI::App app{"kelvo-sim: the simulated validation platform that kelvo runs on"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("kelvo-sim ") + KELVO_VERSION);
    std::string machine_option;
    app.add_option("--machine", machine_option,
                   "machine directory (default: $KELVO_MACHINE, else the per-user machine)")
        ->check(machine_option::NotEmpty());

    std::string profile = platform::sim::kDefaultProfile;
    auto* boot = app.add_subcommand("boot", "create or reset the machine from a profile");
    boot->add_option("--profile", profile, "profile NAME (shipped) or FILE (.toml)");
    std::optional<double> acceleration;
    boot->add_option("--acceleration", acceleration,
                     "model seconds per second of the clock, over the profile's own")
        ->check(number_ranges::Within(0.001, 1000, "a factor from 0.001 to 1000"));

    bool end_holders = false;
    constexpr const char* kForceHelp =
        "end the programs that use the machine first (as their Exit does; up to 10 s)";
    boot->add_flag("--force", end_holders, kForceHelp);
    auto* off = app.add_subcommand("off", "power the machine off");
    off->add_flag("--force", end_holders, kForceHelp);

    auto* profiles = app.add_subcommand("profiles", "list the shipped profiles for boot --profile");

    bool json = false;
    auto* status = app.add_subcommand("status", "what the machine is and holds");
    status->add_flag("--json", json, "one JSON object");

    std::optional<double> seconds;
    auto* trace = app.add_subcommand("trace", "print the debugger output as it arrives");
    trace->add_option("--seconds", seconds, "stop after this many seconds")
        ->check(number_ranges::Seconds());
    bool requests = false;
    trace->add_flag(
        "--requests", requests,
        "print the drivers' latest requests instead, \"SERVICE CODE ok|failed IN OUT\"");

    kelvo_sim::RegArgs reg_args;
    auto* reg = app.add_subcommand("reg", "query, add or delete registry keys and values");
    reg->add_option("action", reg_args.action, "query, add or delete")
        ->required()
        ->check(CLI::IsMember({"query", "add", "delete"}));
    reg->add_option("key", reg_args.key, "HKLM\\... or HKCU\\...")->required();
    reg->add_option("value", reg_args.value, "value name (\"\" for the default value)");
    reg->add_option("type", reg_args.type, "REG_DWORD, REG_SZ, REG_BINARY, ...");
    reg->add_option("data", reg_args.data, "number, text or hex digits");

    auto* resume =
        app.add_subcommand("resume", "deliver a resume from standby to the machine's programs");

    kelvo_sim::ForceArgs force_args;
    auto* force = app.add_subcommand(
        "force", "pin a processor's reading (force cpu N dts|freq|tm|duty VALUE), or clear");
    force->add_option("what", force_args.what, "cpu or clear")
        ->required()
        ->check(CLI::IsMember({"cpu", "clear"}));
    force->add_option("processor", force_args.processor, "processor number");
    force->add_option("reading", force_args.reading, "dts, freq, tm or duty");
    force->add_option("value", force_args.value, "the value to show");

    kelvo_sim::SetArgs set_args;
    auto* set = app.add_subcommand("set", "the power source: set ac on|off|fail");
    set->add_option("what", set_args.what, "ac")->required();
    set->add_option("value", set_args.value, "on, off or fail")->required();

    kelvo_sim::FaultArgs fault_args;
    auto* fault = app.add_subcommand(
        "fault",
        "make a driver control code, thread starts, WMI opens or power-information calls fail, or clear the faults");
    fault->add_option("action", fault_args.action, "ioctl, thread, wmi, power, clear or list")
        ->required()
        ->check(CLI::IsMember({"ioctl", "thread", "wmi", "power", "clear", "list"}));
    fault->add_option("code", fault_args.code, "the control code (ioctl)");
    // What the machine's fault records count in.
    constexpr unsigned long kMostCalls = 2147483647;
    fault
        ->add_option("--count", fault_args.count,
                     "fail this many requests or calls (default: until cleared)")
        ->check(number_ranges::Between(1, kMostCalls, "calls"));
    fault
        ->add_option("--after", fault_args.after,
                     "thread, wmi, power: let this many calls succeed first (default: 0)")
        ->check(number_ranges::Between(0, kMostCalls, "calls"));
    fault->add_option(
        "--level", fault_args.level,
        "power: fail only the calls of this power-information level (default: every level)");

    std::string play_file;
    auto* play = app.add_subcommand(
        "play",
        "schedule the [[event]] tables of a file, their times counted from now (model time)");
    play->add_option("file", play_file, "a TOML file of [[event]] tables")->required();

    bool follow = false;
    std::optional<double> lpt_seconds;
    auto* lpt = app.add_subcommand(
        "lpt", "the bytes written to the parallel ports, as their data logger shows them");
    lpt->add_flag("--follow", follow, "go on printing bytes as they arrive");
    lpt->add_option("--seconds", lpt_seconds, "with --follow: stop after this many seconds")
        ->check(number_ranges::Seconds());

    kelvo_sim::UiArgs ui_args;
    auto* ui = kelvo_sim::add_ui_command(app, ui_args, machine_option);

    for (auto* sub : {boot, off, status, trace, reg, fault, resume, force, set, play, lpt})
        sub->add_option("--machine", machine_option, "machine directory")
            ->check(machine_option::NotEmpty());

    CLI11_PARSE(app, argc, argv);
    if (*profiles) return kelvo_sim::profiles();

    if (!machine_option.empty()) platform::sim::select_machine(machine_option);
    auto machine = platform::sim::machine_dir();
    if (auto note = platform::sim::default_machine_note("kelvo-sim"); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());

    if (*boot) return kelvo_sim::boot(machine, profile, acceleration, end_holders);
    if (*off) return kelvo_sim::off(machine, end_holders);
    if (*status) return kelvo_sim::status(machine, json);
    if (*trace) {
        if (!platform::sim::is_booted(machine))
            return kelvo_sim::fail("no machine in " + machine.string() + " (boot it first)");
        return requests ? kelvo_sim::trace_requests() : kelvo_sim::trace(machine, seconds);
    }
    if (*ui) return kelvo_sim::ui(machine, ui_args);
    if (*resume) return kelvo_sim::resume(machine);
    if (*force) return kelvo_sim::force(machine, force_args);
    if (*set) return kelvo_sim::set(machine, set_args);
    if (*play) return kelvo_sim::play(machine, play_file);
    if (*lpt) return kelvo_sim::lpt(machine, follow, lpt_seconds);
    if (*fault) {
        if (fault_args.action == "ioctl" && fault_args.code.empty())
            return kelvo_sim::fail("fault ioctl needs the CODE");
        return kelvo_sim::fault(machine, fault_args);
    }
    return kelvo_sim::reg(machine, reg_args);
}
