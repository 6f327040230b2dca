// The platform's command line as users and lab scripts run it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/debug_output.h"
#include "platform/devices.h"
#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/sim/machine_holders.h"
#include "platform/time.h"
#include "platform/wmi.h"
#include "sim/state/hardware_state.h"
#include "sim/state/le_words.h"
#include "support/fifo_reader.h"
#include "support/kelvo_device.h"
#include "support/process_start.h"
#include "support/program.h"
#include "support/run_program.h"
#include "support/until.h"

namespace {

using kelvo_test::RunResult;
using kelvo_test::shell_quote;

// Runs the command line as a separate program on a temporary machine that is not booted yet, so
// each test decides whether and with which profile it starts.
class KelvoSim : public ::testing::Test {
protected:
    // Hands back the exit code and the captured output and error text. Every call is a new
    // process, so what one command leaves for the next must be kept by the machine itself.
    RunResult sim(const std::vector<std::string>& args) {
        return kelvo_test::run_kelvo_sim(KELVO_SIM_PATH, args, machine_.dir());
    }
    kelvo_test::TempMachine machine_{false};
};

TEST_F(KelvoSim, BootThenStatusShowsTheDefaultNotebook) {
    auto boot = sim({"boot"});
    ASSERT_EQ(boot.exit_code, 0) << boot.err;
    auto status = sim({"status"});
    ASSERT_EQ(status.exit_code, 0) << status.err;
    for (
        const char* line :
        {"profile: default", "power: on", "processors: 2",
         "cpu 0: GenuineOrvan family 6 model 14 stepping 8 apic 0",
         "cpu 1: GenuineOrvan family 6 model 14 stepping 8 apic 1", "thermal zones: 2",
         "power source: AC", "os: Windows XP Professional 5.1.2600 Service Pack 2",
         "acpi: FADT rev 3 (244 bytes), duty offset 1 width 3; DSDT 69 bytes, processor block 0x1010 "
         "(processor object)\n",
         "chipset: 1a2b:27b9 at 00:1f.0, pm base 0x1000, modulation yes, duty offset 1 width 3\n",
         "chipset now: P_CNT 0x0\n"})
        EXPECT_NE(status.out.find(line), std::string::npos) << line << "\n" << status.out;
    auto json = sim({"status", "--json"});
    ASSERT_EQ(json.exit_code, 0);
    EXPECT_NE(json.out.find("\"processors\":[{\"index\":0,\"vendor\":\"GenuineOrvan\""),
              std::string::npos)
        << json.out;
    for (
        const char* wanted :
        {"\"chipset\":{\"vendor_id\":6699,\"device_id\":10169,\"bus\":0,\"device\":31,\"function\":0,"
         "\"pm_base\":4096,\"modulation\":true,\"duty_offset\":1,\"duty_width\":3}",
         "\"acpi\":{\"fadt\":{\"revision\":3,\"length\":244,\"duty_offset\":1,\"duty_width\":3},"
         "\"dsdt\":{\"length\":69,\"block_from\":\"processor\",\"processor_block\":4112}}"})
        EXPECT_NE(json.out.find(wanted), std::string::npos) << wanted << "\n" << json.out;
}

// Status tells the model's time, the fan and why each frequency is what it is; play schedules a
// story after the model's now, and what it changes shows once its time has come.
TEST_F(KelvoSim, PlayChangesTheSurroundingsAtTheirModelTimeAndStatusShowsTheCooling) {
    ASSERT_EQ(sim({"boot", "--profile", "failed-fan", "--acceleration", "1000"}).exit_code, 0);
    auto before = sim({"status"}).out;
    for (const char* line :
         {"model time: ", "(1000 x the clock), ambient 35.0 C\n", "cpu 0 frequency: idle\n",
          "fan: failed; heat sink to ambient 8.00 C/W (vents x1)\n", "heat sink 0: "})
        EXPECT_NE(before.find(line), std::string::npos) << line << "\n" << before;

    auto story = machine_.dir() / "story.toml";
    {
        std::ofstream(story) << "description = \"the fan is mended, then the vents clog\"\n"
                                "[[event]]\nat_s = 50\nfan = \"running\"\n"
                                "[[event]]\nat_s = 60\nvent_factor = 3.0\n"
                                "[[event]]\nat_s = 70\nambient_c = 20.0\n";
    }
    auto played = sim({"play", story.string()});
    ASSERT_EQ(played.exit_code, 0) << played.err;
    EXPECT_NE(played.out.find("3 events scheduled from model time "), std::string::npos)
        << played.out;
    std::string after;
    EXPECT_TRUE(kelvo_test::Until([&] {
        after = sim({"status"}).out;
        return after.find("events waiting") == std::string::npos;
    })) << after;
    for (const char* line : {"(vents x3)", "ambient 20.0 C\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    EXPECT_EQ(after.find("fan: failed"), std::string::npos) << after;

    struct Case {
        std::string text, error;
    } cases[] = {
        {"[[event]\n", "story.toml:1"},
        {"description = \"nothing\"\n", "no [[event]] tables"},
        {"[[event]]\nat_s = 1\nfan = \"broken\"\n",
         "event[0].fan must be \"failed\" or \"running\""},
        {"[thermal]\nambient_c = 20\n", "unknown key \"thermal\""},
    };
    for (const auto& c : cases) {
        { std::ofstream(story) << c.text; }
        auto r = sim({"play", story.string()});
        EXPECT_NE(r.exit_code, 0) << c.text;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << ": " << r.err;
    }
    std::string many;
    for (int k = 0; k < 33; ++k) many += "[[event]]\nat_s = 1\nambient_c = 30\n";
    { std::ofstream(story) << many; }
    EXPECT_NE(sim({"play", story.string()}).err.find("at most 32 events"), std::string::npos);
    const auto nothing = (machine_.dir() / "nothing.toml").string();
    EXPECT_EQ(sim({"play", nothing}).err,
              "kelvo-sim: " + nothing + " cannot be read: No such file or directory\n");
    EXPECT_EQ(sim({"play", "/dev/zero"}).err, "kelvo-sim: /dev/zero is not a regular file\n");
    ASSERT_EQ(sim({"off"}).exit_code, 0);
    { std::ofstream(story) << "[[event]]\nat_s = 1\nambient_c = 30\n"; }
    EXPECT_NE(sim({"play", story.string()}).err.find("is off"), std::string::npos);
}

// What waits to happen: the profile's events from power-on and those played, earliest first,
// each as a profile writes it.
TEST_F(KelvoSim, StatusListsTheEventsThatWait) {
    auto profile = machine_.dir() / "story-profile.toml";
    std::ofstream(profile) << "[[event]]\nat_s = 900\nambient_c = 40.0\n";
    auto booted = sim({"boot", "--profile", profile.string()});
    ASSERT_EQ(booted.exit_code, 0) << booted.err;
    auto story = machine_.dir() / "story.toml";
    std::ofstream(story) << "[[event]]\nat_s = 1000\nfan = \"failed\"\n"
                            "[[event]]\nat_s = 600\nvent_factor = 2.5\n";
    ASSERT_EQ(sim({"play", story.string()}).exit_code, 0);
    auto status = sim({"status"}).out;
    auto at = [&](const char* line) { return status.find(line); };
    EXPECT_NE(at("events waiting: 3\n"), std::string::npos) << status;
    EXPECT_LT(at("event at model 600."), at("event at model 900.0 s: ambient_c = 40.0\n"))
        << status;
    EXPECT_LT(at("event at model 900.0 s: ambient_c = 40.0\n"), at("event at model 1000."))
        << status;
    EXPECT_NE(at(" s: vent_factor = 2.5\n"), std::string::npos) << status;
    EXPECT_NE(at(" s: fan = \"failed\"\n"), std::string::npos) << status;
    auto json = sim({"status", "--json"}).out;
    EXPECT_NE(json.find(",{\"at_s\":900.000,\"change\":\"ambient_c = 40.0\"},"), std::string::npos)
        << json;
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    EXPECT_EQ(sim({"status"}).out.find("event at"), std::string::npos) << "none waits";
}

// A profile without zones boots, with a warning that says what the machine then lacks.
TEST_F(KelvoSim, ABootFromAProfileWithoutZonesWarns) {
    auto own = machine_.dir() / "own.toml";
    std::ofstream(own) << "[processor]\nmax_mhz = 1800\n";
    struct Case {
        std::string profile;
        bool warned;
    } cases[] = {
        {"default", false}, {"zones-one", false}, {"zones-none", true}, {own.string(), true}};
    for (const auto& c : cases) {
        auto r = sim({"boot", "--profile", c.profile});
        EXPECT_EQ(r.exit_code, 0) << c.profile << ": " << r.err;
        EXPECT_EQ(
            r.err.find("kelvo-sim: warning: profile ") != std::string::npos &&
                r.err.find(" has no [[thermal_zone]]: no zone temperature") != std::string::npos,
            c.warned)
            << c.profile << ": " << r.err;
    }
}

// profile --template writes the default notebook whole; the file boots as the same notebook.
TEST_F(KelvoSim, TheTemplateOfTheDefaultProfileBootsAsTheDefaultNotebook) {
    auto written = sim({"profile", "--template"});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    for (const char* line : {"\n[thermal]\nidle_c = 45.0", "\nsink_j_per_c = 60.0",
                             "\nlevels_c_per_w = [1.36, 1.8]", "\n[[thermal_zone]]\nname = "})
        EXPECT_NE(written.out.find(line), std::string::npos) << line << "\n" << written.out;
    auto file = machine_.dir() / "notebook.toml";
    std::ofstream(file) << written.out;
    auto identity = [&](const std::string& profile) {
        auto booted = sim({"boot", "--profile", profile});
        EXPECT_EQ(booted.exit_code, 0) << booted.err;
        EXPECT_EQ(booted.err, "") << "no warning";
        std::string kept;
        std::istringstream status(sim({"status"}).out);
        for (std::string line; std::getline(status, line);)
            for (const char* head : {"os: ", "user: ", "acpi: ", "chipset: ", "thermal zones: ",
                                     "ports: ", "cpu 0 identity", "fan: "})
                if (line.rfind(head, 0) == 0) kept += line + "\n";
        return kept;
    };
    std::string shipped = identity("default");
    EXPECT_NE(shipped.find("acpi: "), std::string::npos) << shipped;
    EXPECT_EQ(identity(file.string()), shipped);
    EXPECT_NE(sim({"profile"}).exit_code, 0) << "--template is what it does";
    auto bad = sim({"profile", "--template", "--profile", "no-such-profile"});
    EXPECT_NE(bad.err.find("no profile named"), std::string::npos) << bad.err;
}

// The tables and the chipset are looked at separately: a profile may lack the processor block in
// its tables while the chipset still modulates, or lose both.
TEST_F(KelvoSim, StatusTellsWhereTheTablesPutTheProcessorBlock) {
    struct Case {
        const char* profile;
        const char* line;
    } cases[] = {
        {"acpi-ptc", "DSDT 88 bytes, processor block 0x1010 (_PTC, bit width 32 offset 0)\n"},
        {"acpi-no-pblk", "; DSDT 69 bytes, no processor block\n"},
        {"acpi-no-duty", "acpi: FADT rev 3 (244 bytes), duty offset 1 width 0;"},
        {"chipset-duty2", "acpi: FADT rev 3 (244 bytes), duty offset 2 width 2;"},
        {"chipset-duty2", "modulation yes, duty offset 2 width 2\n"},
        {"no-chipset-modulation", "chipset: 1a2b:27b9 at 00:1f.0, pm base 0x1000, modulation no,"},
        {"no-chipset-modulation", "; DSDT 69 bytes, no processor block\n"},
    };
    for (const auto& c : cases) {
        // Booting again replaces the machine of the case before, without switching it off first.
        ASSERT_EQ(sim({"boot", "--profile", c.profile}).exit_code, 0) << c.profile;
        auto status = sim({"status"});
        EXPECT_NE(status.out.find(c.line), std::string::npos) << c.profile << "\n" << status.out;
    }
    // The machine that goes off is that of the last case, whose tables name no processor block.
    // Status still reads them, but the chipset's live register is no longer shown.
    ASSERT_EQ(sim({"off"}).exit_code, 0);
    auto off = sim({"status"});
    EXPECT_NE(off.out.find("; DSDT 69 bytes, no processor block\n"), std::string::npos)
        << "the tables are on the disk";
    EXPECT_EQ(off.out.find("chipset now:"), std::string::npos) << off.out;
}

TEST_F(KelvoSim, ABootWithATableFileThatIsNotThereIsRefused) {
    // The profile lies beside the machine's directory and is named after it, so tests running at
    // the same time do not share it.
    auto file =
        machine_.dir().parent_path() / (machine_.dir().filename().string() + "-tables.toml");
    { std::ofstream(file) << "[acpi]\ndsdt_file = \"no-such-dsdt.dat\"\n"; }
    // The stream above was closed at the end of its block, so the text is on the disk before the
    // program reads it.
    auto r = sim({"boot", "--profile", file.string()});
    std::filesystem::remove(file);
    EXPECT_NE(r.exit_code, 0);
    // The table's relative name is looked up in the profile's own folder, not in the folder the
    // program runs in, and the message gives the full path.
    EXPECT_NE(r.err.find("acpi.dsdt_file: " + (file.parent_path() / "no-such-dsdt.dat").string() +
                         " cannot be read"),
              std::string::npos)
        << r.err;
}

// A machine that is off is still a machine: status succeeds, but leaves out what only a running
// one has.
TEST_F(KelvoSim, OffThenStatusShowsAMachineThatIsOff) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    ASSERT_EQ(sim({"off"}).exit_code, 0);
    auto status = sim({"status"});
    ASSERT_EQ(status.exit_code, 0);
    EXPECT_NE(status.out.find("power: off"), std::string::npos) << status.out;
    EXPECT_EQ(status.out.find("processors:"), std::string::npos) << status.out;
}

// A program of the machine: kelvo-cli's monitor, which runs until it is ended.
class KelvoSimHeld : public KelvoSim {
protected:
    void SetUp() override { ASSERT_EQ(sim({"boot"}).exit_code, 0); }
    std::unique_ptr<kelvo_test::Program> StartMonitor() {
        auto monitor = std::make_unique<kelvo_test::Program>(
            KELVO_CLI_PATH, std::vector<std::string>{},
            std::vector<std::string>{"monitor", "--machine", machine_.dir().string()},
            (machine_.dir() / "monitor.out").string(), "/dev/null");
        EXPECT_TRUE(kelvo_test::Until([&] { return Holds(monitor->pid()); }))
            << "the monitor never took hold of its machine";
        return monitor;
    }
    bool Holds(pid_t pid) {
        for (const auto& h : platform::sim::machine_holders(machine_.dir()))
            if (h.pid == static_cast<std::uint32_t>(pid)) return true;
        return false;
    }
    // Writes a holder's record into the machine's state as a program taking hold would.
    bool Record(std::uint32_t pid, std::uint64_t start_time) {
        int fd = ::open(platform::sim::state_file(machine_.dir()).c_str(), O_RDWR);
        if (fd < 0) return false;
        void* map = mmap(nullptr, sizeof(platform::sim::HardwareState), PROT_READ | PROT_WRITE,
                         MAP_SHARED, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED) return false;
        auto& state = *static_cast<platform::sim::HardwareState*>(map);
        pthread_mutex_lock(&state.mutex);
        bool put = platform::sim::put_holder(state.holders, pid, start_time, "recorded");
        pthread_mutex_unlock(&state.mutex);
        munmap(map, sizeof state);
        return put;
    }
    static std::string Named(const kelvo_test::Program& p) {
        return "kelvo-cli (process " + std::to_string(p.pid()) + ")";
    }
};

// A running program never sees its machine powered off or anew from outside: boot and off
// refuse, naming it, and leave it running on the machine it has; --force ends it first.
TEST_F(KelvoSimHeld, ARunningProgramKeepsItsMachineFromBeingPoweredOffOrAnewFromOutside) {
    auto file = machine_.dir() / "four.toml";
    { std::ofstream(file) << "[processor]\ncount = 4\n"; }
    auto monitor = StartMonitor();
    ASSERT_EQ(platform::cpu::processor_count(), 2u);
    for (const auto& args : {std::vector<std::string>{"boot"},
                             std::vector<std::string>{"boot", "--profile", file.string()},
                             std::vector<std::string>{"off"}}) {
        SCOPED_TRACE(args.size() > 1 ? args[2] : args[0]);
        auto r = sim(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("programs use the machine in " + machine_.dir().string() + ": " +
                             Named(*monitor) + "; end them, or " + args[0] + " --force"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(platform::cpu::processor_count(), 2u) << "the machine it holds is as it was";
    EXPECT_FALSE(monitor->wait(0)) << "and it still runs";

    auto forced = sim({"boot", "--force", "--profile", file.string()});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_TRUE(monitor->wait(10000)) << "the monitor was ended first";
    EXPECT_TRUE(platform::sim::machine_holders(machine_.dir()).empty());
    EXPECT_EQ(platform::cpu::processor_count(), 4u) << "then the machine booted anew";

    auto again = StartMonitor();
    auto off = sim({"off", "--force"});
    ASSERT_EQ(off.exit_code, 0) << off.err;
    EXPECT_TRUE(again->wait(10000));
    EXPECT_FALSE(platform::power::get_system_power_status()) << "then it was powered off";
}

// Only the processes recorded that still run hold the machine: not one that ended, not a
// later process given the same id, and never the process asking.
TEST_F(KelvoSimHeld, TheHoldersAreTheRecordedProcessesThatStillRun) {
    kelvo_test::Program ended("/bin/true", {});
    ASSERT_TRUE(ended.wait(10000));
    kelvo_test::Program running("/bin/sleep", {}, {"60"});
    auto running_pid = static_cast<std::uint32_t>(running.pid());
    std::uint64_t started = 0;
    ASSERT_TRUE(kelvo_test::Until(
        [&] { return (started = kelvo_test::RunningStartTime(running_pid)) != 0; }));
    auto self = static_cast<std::uint32_t>(::getpid());
    struct Case {
        const char* what;
        std::uint32_t pid;
        std::uint64_t start_time;
        bool held_for_others, held_for_this_process;
    } cases[] = {
        {"a process that ended", static_cast<std::uint32_t>(ended.pid()), started, false, false},
        {"another process with a recorded id", running_pid, started + 1, false, false},
        {"this process", self, kelvo_test::RunningStartTime(self), true, false},
        {"a process that runs as recorded", running_pid, started, true, true},
    };
    auto profile = platform::sim::load_profile("default");
    ASSERT_TRUE(profile.profile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sim({"boot"}).exit_code, 0);
        ASSERT_TRUE(Record(c.pid, c.start_time));
        auto holders = platform::sim::machine_holders(machine_.dir());
        auto from_outside = sim({"boot"});
        if (c.held_for_others) {
            EXPECT_EQ(from_outside.exit_code, 1);
            EXPECT_NE(from_outside.err.find(": recorded (process " + std::to_string(c.pid) + ")"),
                      std::string::npos)
                << from_outside.err;
        } else {
            EXPECT_EQ(from_outside.exit_code, 0) << from_outside.err;
        }
        auto here = platform::sim::boot(machine_.dir(), *profile.profile);
        EXPECT_EQ(here.ok, !c.held_for_this_process) << here.error;
        EXPECT_EQ(holders.size(), c.held_for_this_process ? 1u : 0u);
        if (c.held_for_this_process) {
            EXPECT_EQ(holders[0].pid, c.pid);
            EXPECT_EQ(holders[0].program, "recorded");
            EXPECT_NE(here.error.find("programs use the machine in "), std::string::npos);
        }
    }
}

// SIGTERM held up (the program is stopped): the holder is named after the wait and the
// machine is left as it is.
TEST_F(KelvoSimHeld, AHolderThatDoesNotEndIsNamedAndTheBootRefused) {
    auto monitor = StartMonitor();
    monitor->signal(SIGSTOP);
    auto r = sim({"boot", "--force", "--profile", "hot-room"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(
        r.err.find("cannot boot: programs still use the machine in " + machine_.dir().string() +
                   " 10 s after they were asked to end: " + Named(*monitor)),
        std::string::npos)
        << r.err;
    // Stopped, it may hold the state's lock that status waits for: looked at once it is gone.
    monitor->signal(SIGCONT);  // the request waiting for it ends it now
    EXPECT_TRUE(monitor->wait(10000));
    EXPECT_NE(sim({"status"}).out.find("profile: default"), std::string::npos) << "not booted";
}

// Followers end with status 0 and nothing said once the machine is powered off; a boot anew
// powers it off and on again, and they follow it on.
TEST_F(KelvoSimHeld, FollowersEndQuietlyWhenTheMachineIsPoweredOff) {
    auto out = [&](const char* name) { return (machine_.dir() / name).string(); };
    kelvo_test::Program trace(KELVO_SIM_PATH, {}, {"trace", "--machine", machine_.dir().string()},
                              out("trace.out"), out("trace.err"));
    kelvo_test::Program lpt(KELVO_SIM_PATH, {},
                            {"lpt", "--follow", "--machine", machine_.dir().string()},
                            out("lpt.out"), out("lpt.err"));
    ASSERT_TRUE(trace.started() && lpt.started());
    auto dir = platform::sim::debug_dir(machine_.dir());
    ASSERT_TRUE(kelvo_test::Until(
        [&] { return std::filesystem::exists(dir) && !std::filesystem::is_empty(dir); }));
    ASSERT_EQ(sim({"boot"}).exit_code, 0) << "followers are no holders";
    EXPECT_FALSE(trace.wait(1000)) << "a boot anew is followed on";
    EXPECT_FALSE(lpt.wait(0));
    platform::debug::output("said before the end\r\n");
    ASSERT_EQ(sim({"off"}).exit_code, 0);
    EXPECT_EQ(trace.wait(10000), 0);
    EXPECT_EQ(lpt.wait(10000), 0);
    EXPECT_EQ(kelvo_test::slurp(out("trace.out")), "said before the end\n");
    EXPECT_EQ(kelvo_test::slurp(out("trace.err")), "");
    EXPECT_EQ(kelvo_test::slurp(out("lpt.err")), "");
}

TEST_F(KelvoSim, RegAddQueryDeleteLikeRegExe) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    const std::string key = "HKCU\\Software\\Orvan\\Kelvo";
    // One value of each type is written, and the queries below show how each is printed.
    ASSERT_EQ(sim({"reg", "add", key, "OutputFlags", "REG_DWORD", "0x113"}).exit_code, 0);
    ASSERT_EQ(sim({"reg", "add", key, "OutputFile", "REG_SZ", "C:\\Results.txt"}).exit_code, 0);
    ASSERT_EQ(sim({"reg", "add", key, "Raw", "REG_BINARY", "00ff"}).exit_code, 0);
    auto one = sim({"reg", "query", key, "OutputFlags"});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    // The short root HKCU is printed in full, and the whole output is compared because scripts
    // depend on its spacing.
    EXPECT_EQ(one.out,
              "HKEY_CURRENT_USER\\Software\\Orvan\\Kelvo\n    OutputFlags    REG_DWORD    0x113\n");
    auto all = sim({"reg", "query", "HKEY_CURRENT_USER\\Software\\Orvan"});
    ASSERT_EQ(all.exit_code, 0);
    // This key holds no values of its own, so only its name and, after an empty line, its subkey
    // appear.
    EXPECT_EQ(all.out,
              "HKEY_CURRENT_USER\\Software\\Orvan\n\nHKEY_CURRENT_USER\\Software\\Orvan\\Kelvo\n");
    auto values = sim({"reg", "query", key});
    EXPECT_NE(values.out.find("    OutputFile    REG_SZ    C:\\Results.txt\n"), std::string::npos);
    // Binary data is printed in upper case however it was typed.
    EXPECT_NE(values.out.find("    Raw    REG_BINARY    00FF\n"), std::string::npos);
    ASSERT_EQ(sim({"reg", "delete", key, "Raw"}).exit_code, 0);
    // A query for a value that is gone fails, while the key and its other values remain until the
    // key itself is deleted.
    EXPECT_NE(sim({"reg", "query", key, "Raw"}).exit_code, 0);
    ASSERT_EQ(sim({"reg", "delete", key}).exit_code, 0);
    EXPECT_NE(sim({"reg", "query", key}).exit_code, 0);
}

// A user who may read the machine but not change it is told why a change is refused.
TEST_F(KelvoSim, ARegChangeRefusedByTheOsSaysWhy) {
    if (!std::filesystem::exists("/usr/bin/setpriv") && !std::filesystem::exists("/bin/setpriv"))
        GTEST_SKIP() << "setpriv is not installed: no way to run as another user";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    // Readable by the unprivileged user, writable only by the machine's owner.
    for (const auto& dir : {machine_.dir(), machine_.dir() / "registry"})
        std::filesystem::permissions(
            dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                     std::filesystem::perms::others_exec);
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    auto run = [&](const std::vector<std::string>& args) {
        std::string command = as_nobody + shell_quote(KELVO_SIM_PATH);
        for (const auto& a : args) command += " " + shell_quote(a);
        return kelvo_test::run_command(command + " --machine " +
                                       shell_quote(machine_.dir().string()));
    };
    auto query = run({"reg", "query", "HKCU\\Software"});
    if (query.exit_code != 0) GTEST_SKIP() << "the unprivileged user cannot run kelvo-sim here";
    auto add = run({"reg", "add", "HKCU\\Software\\Lab"});
    EXPECT_EQ(add.exit_code, 1);
    EXPECT_EQ(add.err, "kelvo-sim: cannot create HKEY_CURRENT_USER\\Software\\Lab: " +
                           std::string(std::strerror(EACCES)) + "\n");
    auto set = run({"reg", "add", "HKCU\\Software", "Runs", "REG_DWORD", "1"});
    EXPECT_EQ(set.exit_code, 1);
    EXPECT_EQ(set.err, "kelvo-sim: cannot write to HKEY_CURRENT_USER\\Software: " +
                           std::string(std::strerror(EACCES)) + "\n");
}

TEST_F(KelvoSim, MistakesGiveAReasonAndAFailingStatus) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
        bool booted;
    } cases[] = {
        {{"status"}, "no machine in", false},
        {{"reg", "query", "HKCU\\Software"}, "no machine in", false},
        {{"trace", "--seconds", "1"}, "no machine in", false},
        {{"trace", "--seconds", "1m"}, "no machine in", false},  // durations take a unit
        {{"trace", "--seconds", "1x"}, "--seconds: 1x is not a number of seconds above 0", false},
        {{"lpt", "--follow", "--seconds", "0s"}, "0s is not a number of seconds above 0", false},
        {{"ui", "wait", "102", "1001", "x", "--timeout", "2h"}, "no machine in", false},
        {{"off"}, "no machine in", false},
        {{"boot", "--profile", "no-such-profile"}, "no profile named", false},
        {{"reg", "add", "HKCU\\Software\\X", "V", "REG_DWORD", "twelve"}, "must be a number", true},
        {{"reg", "add", "HKCU\\Software\\X", "V", "REG_FANCY", "1"}, "unknown type", true},
        {{"reg", "add", "HKCU\\Software\\X", "V"}, "needs TYPE and DATA", true},
        {{"reg", "query", "HKCR\\Software"}, "must start with HKLM or HKCU", true},
        {{"reg", "query", "HKCU\\No\\Such\\Key"}, "no key HKEY_CURRENT_USER\\No\\Such\\Key", true},
    };
    for (const auto& c : cases) {
        if (c.booted) {
            ASSERT_EQ(sim({"boot"}).exit_code, 0);
        }
        auto r = sim(c.args);
        EXPECT_NE(r.exit_code, 0) << c.args.front();
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// A pinned reading is one its field can show: beyond its range it is refused with the range in
// words, never cut down or wrapped (99999999999 MHz once showed as 1215752191).
TEST_F(KelvoSim, ForcedReadingsOutOfTheirRangeAreRefusedWithTheRange) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    struct Case {
        const char* reading;
        const char* value;
        const char* refusal;  // empty: pinned
    } cases[] = {
        {"freq", "99999999999", "freq: 99999999999 is not a whole number of MHz from 0 to 10000"},
        {"freq", "4294967296", "freq: 4294967296 is not a whole number of MHz from 0 to 10000"},
        {"freq", "10001", "freq: 10001 is not a whole number of MHz from 0 to 10000"},
        {"freq", "-5", "freq: -5 is not a whole number of MHz from 0 to 10000"},
        {"freq", "1e3", "freq: 1e3 is not a whole number of MHz from 0 to 10000"},
        {"freq", "", "freq:  is not a whole number of MHz from 0 to 10000"},
        {"dts", "128", "dts: 128 is not a whole number of degrees below TjMax from 0 to 127"},
        {"tm", "2", "tm: 2 is not 0 (idle) or 1 (active)"},
        {"duty", "0x20", "duty: 0x20 is not a clock modulation register value from 0 to 0x1F"},
        {"duty", "0x1000000018",
         "duty: 0x1000000018 is not a clock modulation register value from 0 to 0x1F"},
        {"freq", "10000", ""},
        {"dts", "127", ""},
        {"tm", "1", ""},
        {"duty", "0x1F", ""},
    };
    for (const auto& c : cases) {
        auto r = sim({"force", "cpu", "0", c.reading, c.value});
        EXPECT_EQ(r.exit_code, *c.refusal ? 1 : 0) << c.reading << " " << c.value;
        EXPECT_EQ(r.err, *c.refusal ? std::string("kelvo-sim: ") + c.refusal + "\n" : "");
    }
    auto status = sim({"status"}).out;
    EXPECT_NE(status.find("10000 MHz"), std::string::npos) << "the last in range is pinned\n"
                                                           << status;
    EXPECT_EQ(status.find("1215752191"), std::string::npos) << status;
}

TEST_F(KelvoSim, ABadProfileFileIsRefusedWithItsLine) {
    auto file = machine_.dir().parent_path() / (machine_.dir().filename().string() + "-bad.toml");
    { std::ofstream(file) << "[processor]\ncount = 99\n"; }
    // 99 processors lie outside the range, so the boot is refused instead of the count being cut
    // down to 32.
    auto r = sim({"boot", "--profile", file.string()});
    std::filesystem::remove(file);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("processor.count must be 1 to 32"), std::string::npos) << r.err;
}

// A key of a hundred thousand parts once ended boot and play in the TOML library's recursion.
TEST_F(KelvoSim, DeeplyNestedProfilesAndEventFilesAreRefusedWithTheirLine) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    std::string key = "a";
    for (int i = 1; i < 100000; ++i) key += ".a";
    auto file = machine_.dir().parent_path() / (machine_.dir().filename().string() + "-deep.toml");
    struct Case {
        std::vector<std::string> args;
        std::string text, said;
    } cases[] = {
        {{"boot", "--profile", file.string()},
         "[" + key + "]\n",
         "kelvo-sim: bad profile: " + file.stem().string() +
             ":1: keys and tables nest deeper than 64 levels\n"},
        {{"play", file.string()},
         "[[event]]\nat_s = 1\nambient_c = 30\n" + key + " = 1\n",
         "kelvo-sim: " + file.string() + ":4: keys and tables nest deeper than 64 levels\n"},
    };
    for (const auto& c : cases) {
        { std::ofstream(file) << c.text; }
        auto r = sim(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args.front();
        EXPECT_EQ(r.err, c.said);
    }
    std::filesystem::remove(file);
    EXPECT_NE(sim({"status"}).out.find("profile: default"), std::string::npos)
        << "the machine is as it was";
}

TEST_F(KelvoSim, FaultsAreInjectedListedAndCleared) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    ASSERT_EQ(sim({"fault", "ioctl", "0x222004", "--count", "2"}).exit_code, 0);
    ASSERT_EQ(sim({"fault", "ioctl", "2236472"}).exit_code, 0);  // 0x222038, until cleared
    ASSERT_EQ(sim({"fault", "thread", "--after", "1"}).exit_code, 0);
    EXPECT_EQ(sim({"fault", "list"}).out,
              "ioctl 0x00222004 2\nioctl 0x00222038 always\nthread always after 1\n");
    EXPECT_NE(sim({"status"}).out.find("fault: ioctl 0x00222004 2\n"), std::string::npos);
    EXPECT_NE(sim({"status"}).out.find("fault: thread always after 1\n"), std::string::npos);
    ASSERT_EQ(sim({"fault", "clear"}).exit_code, 0);
    EXPECT_EQ(sim({"fault", "list"}).out, "no faults\n");
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"fault", "ioctl"},
                                                {"fault", "ioctl", "0xZZ"},
                                                {"fault", "ioctl", "1", "--count", "0"},
                                                {"fault", "thread", "--count", "-2"},
                                                {"fault", "thread", "--after", "-1"}}) {
        auto r = sim(bad);
        EXPECT_NE(r.exit_code, 0) << bad.back();
        EXPECT_FALSE(r.err.empty());
    }
    ASSERT_EQ(sim({"off"}).exit_code, 0);
    EXPECT_NE(sim({"fault", "clear"}).err.find("is off"), std::string::npos);
}

TEST_F(KelvoSim, TracePrintsTheDebuggerOutputAsItArrives) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    RunResult traced;
    // The command blocks for its three seconds, so it runs in a thread while this one writes the
    // line.
    std::thread tracer([&] { traced = sim({"trace", "--seconds", "3"}); });
    // Write until the tracer is listening; it hears every line from then on.
    auto dir = platform::sim::debug_dir(machine_.dir());
    // The tracer's FIFO in the debug directory is the sign that it listens; a line written before
    // that would be lost.
    kelvo_test::Until(
        [&] { return std::filesystem::exists(dir) && !std::filesystem::is_empty(dir); });
    // The text is split in two because a hex escape takes every hex digit after it, and the C
    // would be read as part of the number.
    platform::debug::output(
        "kelvo.exe: Temperature 50\xB0"
        "C\r\n");
    // The result is filled in by the thread, so it may be read only after the join.
    tracer.join();
    EXPECT_EQ(traced.exit_code, 0) << traced.err;
    // The line end \r\n becomes a plain \n, and the single byte 0xB0 is printed as the UTF-8
    // degree sign.
    EXPECT_EQ(traced.out, "kelvo.exe: Temperature 50\u00B0C\n");
}

TEST_F(KelvoSim, TraceRequestsPrintsWhatEachDriverWasAsked) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    EXPECT_EQ(sim({"trace", "--requests"}).out, "") << "nothing asked yet";
    auto device = kelvo_test::start_kelvo_device();
    ASSERT_TRUE(device);
    std::uint8_t out[4] = {};
    std::uint32_t returned = 0;
    ASSERT_TRUE(device->io_control(0x222004, {}, out, returned));  // the driver's version
    auto r = sim({"trace", "--requests"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "kelvo 0x00222004 ok - 05000200\n");
}

TEST_F(KelvoSim, TraceEndsQuietlyWhenItsReaderGoesAway) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    // With more lines the command can notice the closed output when it writes. Without them no
    // write ever tells it, so it has to watch its output for the reader leaving.
    struct Case {
        bool more_lines;
        const char* what;
    } cases[] = {
        {true, "lines go on arriving"},
        {false, "nothing more arrives"},
    };
    auto dir = platform::sim::debug_dir(machine_.dir());
    for (const auto& c : cases) {
        kelvo_test::FifoReader reader(machine_.dir() / "trace.out");  // `kelvo-sim trace | head -1`
        kelvo_test::Program trace(KELVO_SIM_PATH, {},
                                  {"trace", "--machine", machine_.dir().string()},
                                  reader.path().string());
        ASSERT_TRUE(trace.started());
        // Lines sent before the tracer listens are lost, so the line is written again on every try
        // until it comes through.
        ASSERT_TRUE(kelvo_test::Until([&] {
            platform::debug::output("kelvo.exe: first\r\n");  // until the tracer is listening
            return reader.first_line(20) == "kelvo.exe: first";
        })) << c.what;
        reader.go_away();
        // In the first case lines are written on every try, so that one of them surely meets the
        // closed output.
        bool ended = kelvo_test::Until([&] {
            if (c.more_lines) platform::debug::output("kelvo.exe: nobody reads this\r\n");
            return trace.wait(0).has_value();
        });
        ASSERT_TRUE(ended) << c.what;
        // An end by SIGPIPE would not give 0, so this shows that the command finished by itself.
        EXPECT_EQ(trace.wait(0), 0) << c.what << ": not ended by a signal";
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.what << ": its FIFO went with it";
    }
}

TEST_F(KelvoSim, WmiAndPowerPolicyFaultsFailTheCallsTheyCount) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    ASSERT_EQ(sim({"fault", "wmi", "--count", "1"}).exit_code, 0);
    ASSERT_EQ(sim({"fault", "power", "--count", "1", "--after", "2"}).exit_code, 0);
    EXPECT_EQ(sim({"fault", "list"}).out, "wmi 1 after 0\npower 1 after 2\n");
    EXPECT_NE(sim({"status"}).out.find("fault: power 1 after 2\n"), std::string::npos);
    // This process runs on the same machine: its calls meet the faults.
    std::uint32_t error = 0;
    EXPECT_FALSE(platform::wmi::open_block(platform::wmi::ThermalZoneTemperatureGuid, error));
    EXPECT_EQ(error, platform::wmi::ERROR_WMI_SERVER_UNAVAILABLE);
    EXPECT_TRUE(platform::wmi::open_block(platform::wmi::ThermalZoneTemperatureGuid, error));
    std::vector<std::uint8_t> policy(platform::power::SystemPowerPolicySize);
    std::uint32_t statuses[3];
    for (auto& status : statuses)
        status = platform::power::call_power_information(platform::power::SystemPowerPolicyAc, {},
                                                         policy);
    EXPECT_EQ(statuses[0], platform::power::STATUS_SUCCESS);
    EXPECT_EQ(statuses[1], platform::power::STATUS_SUCCESS);
    EXPECT_EQ(statuses[2], platform::power::STATUS_UNSUCCESSFUL);
    EXPECT_EQ(sim({"fault", "list"}).out, "no faults\n") << "both used up";
    ASSERT_EQ(sim({"fault", "wmi"}).exit_code, 0);
    EXPECT_EQ(sim({"fault", "list"}).out, "wmi always after 0\n");
    EXPECT_NE(sim({"fault", "power", "--after", "-1"}).exit_code, 0);
    EXPECT_NE(sim({"fault", "wmi", "--count", "0"}).exit_code, 0);
}

TEST_F(KelvoSim, APowerFaultCanBeAimedAtOneLevel) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    ASSERT_EQ(sim({"fault", "power", "--level", "5", "--count", "1"}).exit_code, 0);
    EXPECT_EQ(sim({"fault", "list"}).out, "power 1 after 0 level 5\n");
    std::vector<std::uint8_t> policy(platform::power::SystemPowerPolicySize), battery(32);
    EXPECT_EQ(
        platform::power::call_power_information(platform::power::SystemPowerPolicyAc, {}, policy),
        platform::power::STATUS_SUCCESS);
    EXPECT_EQ(platform::power::call_power_information(5, {}, battery),
              platform::power::STATUS_UNSUCCESSFUL);
    EXPECT_EQ(sim({"fault", "list"}).out, "no faults\n");
    for (const auto& args : {std::vector<std::string>{"fault", "power", "--level", "7"},
                             {"fault", "power", "--level", "-1"},
                             {"fault", "wmi", "--level", "5"}}) {
        auto r = sim(args);
        EXPECT_NE(r.exit_code, 0) << args.back();
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_NE(sim({"fault", "power", "--level", "7"}).err.find("no power-information level"),
              std::string::npos);
    EXPECT_EQ(sim({"fault", "list"}).out, "no faults\n") << "nothing injected";
}

// A zone's air is never below the room: boot raises a lower ambient_c to it and warns. The fan's
// line tells its speed and level; one whose zone has no trip points runs at its fastest.
TEST_F(KelvoSim, BootWarnsOfAZoneBelowTheRoomAndStatusShowsTheFansSpeed) {
    auto file = machine_.dir() / "cold-zone.toml";
    {
        std::ofstream(file) << "[thermal]\nambient_c = 35.0\n"
                               "[[thermal_zone]]\nname = \"\\\\_TZ.COLD\"\nambient_c = 30.0\n";
    }
    auto booted = sim({"boot", "--profile", file.string()});
    ASSERT_EQ(booted.exit_code, 0) << booted.err;
    EXPECT_EQ(booted.err,
              "kelvo-sim: warning: thermal_zone[0].ambient_c 30.0 C is below the room's 35.0 C: "
              "the zone reads from the room\n");
    auto status = sim({"status"}).out;
    EXPECT_NE(status.find("fan: 4200 RPM, level 0 of 2 (0 fastest), always on; heat sink to "
                          "ambient 1.36 C/W (vents x1)\n"),
              std::string::npos)
        << status;
    std::regex zone(
        R"(zone 0: \\_TZ\.COLD passive 90\.0 C critical 100\.0 C, now (3[5-9]|4\d)\.\d C\n)");
    EXPECT_TRUE(std::regex_search(status, zone)) << status;
    auto json = sim({"status", "--json"}).out;
    EXPECT_NE(json.find("\"fan_level\":0,\"fan_failed\":false,\"fan_rpm\":4200,"),
              std::string::npos)
        << json;
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    EXPECT_EQ(sim({"boot"}).err, "") << "the shipped profiles' zones read from the room";
}

TEST_F(KelvoSim, StatusShowsTheZonesNowAndThePorts) {
    ASSERT_EQ(sim({"boot"}).exit_code, 0);
    std::uint32_t error = 0;
    auto held = platform::devices::open_device("LPT1", error);  // held by this process
    ASSERT_TRUE(held) << error;
    auto status = sim({"status"});
    std::regex zone(R"(zone 0: \\_TZ\.THRM passive 90\.0 C critical 100\.0 C, now [34]\d\.\d C\n)");
    EXPECT_TRUE(std::regex_search(status.out, zone)) << status.out;
    for (
        const char* line :
        {"ports: 2\n",
         "port 0: COM1 - Communications Port (COM1), io 0x3f8-0x3ff, status 0x0100200a\n",
         "port 1: LPT1 - ECP Printer Port (LPT1), io 0x378-0x37f 0x778-0x77a, status 0x0100200a, open\n"})
        EXPECT_NE(status.out.find(line), std::string::npos) << line << "\n" << status.out;
    auto json = sim({"status", "--json"});
    EXPECT_TRUE(std::regex_search(
        json.out,
        std::regex(
            R"("name":"\\\\_TZ.THR2","passive_c":88,"critical_c":98,"temperature_c":[34]\d\.\d,"passive_share":1\.000\})")))
        << json.out;
    EXPECT_NE(
        json.out.find(
            "{\"name\":\"LPT1\",\"display_name\":\"ECP Printer Port (LPT1)\",\"status\":16785418,"
            "\"problem\":0,\"open\":true,\"io\":[[888,895],[1912,1914]]}"),
        std::string::npos)
        << json.out;
    held.reset();
    struct Case {
        const char* profile;
        const char* line;
    } cases[] = {
        {"zones-eleven", "thermal zones: 11\n"},
        {"zones-eleven", "zone 2: \\_TZ.THR2 passive none critical 97.0 C, now "},
        {"zones-none", "thermal zones: 0\nports: 2\n"},
        {"no-parallel-port", "ports: 1\nport 0: COM1 - "},
        {"lpt-at-3f8", "port 0: LPT1 - Printer Port (LPT1), io 0x3f8-0x3ff, status 0x0100200a\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(sim({"boot", "--profile", c.profile}).exit_code, 0) << c.profile;
        auto out = sim({"status"}).out;
        EXPECT_NE(out.find(c.line), std::string::npos) << c.profile << "\n" << out;
    }
}

// Writes bytes to LPT1's data register through the support driver, as a program of the machine.
class KelvoSimLpt : public KelvoSim {
protected:
    // The machine has to run before the driver can be started on it, so the boot comes first.
    void SetUp() override {
        ASSERT_EQ(sim({"boot"}).exit_code, 0);
        device_ = kelvo_test::start_kelvo_device();
        ASSERT_TRUE(device_);
    }
    void Write(std::uint8_t value) {
        // The first byte is 1 and the others start at zero; the port goes in at offset 4 and the
        // value at offset 8.
        std::uint8_t request[12] = {1};
        platform::sim::put32(request, 4, 0x378);
        platform::sim::put32(request, 8, value);
        std::uint32_t returned = 0;
        // The driver takes the whole 12-byte request and returns nothing, so success is the only
        // answer to check.
        ASSERT_TRUE(device_->io_control(0x222030, request, {}, returned));
    }
    // Belongs to the derived class, so it is destroyed before the machine in the base class.
    std::unique_ptr<platform::devices::Device> device_;
};

TEST_F(KelvoSimLpt, LptPrintsTheBytesTheLoggerReceived) {
    EXPECT_EQ(sim({"lpt"}).out, "") << "nothing yet";
    Write('K');
    Write(7);
    auto r = sim({"lpt"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Each line gives the time, the port and the byte in decimal and hex. K is 75 or 0x4b and is
    // shown as a character too, while 7 is not printable and gets none. The pattern must match the
    // whole output, so there are exactly two lines.
    std::regex lines(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  0x378   75  0x4b 'K'\n)"
                     R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  0x378    7  0x07\n)");
    EXPECT_TRUE(std::regex_match(r.out, lines)) << r.out;
}

TEST_F(KelvoSimLpt, LptFollowPrintsBytesAsTheyArrive) {
    // Written before the command starts, to show that following begins with what was already
    // received.
    Write(1);
    auto out = machine_.dir() / "follow.out";
    kelvo_test::Program follow(KELVO_SIM_PATH, {},
                               {"lpt", "--follow", "--machine", machine_.dir().string()},
                               out.string());
    ASSERT_TRUE(follow.started());
    // Every byte makes one line, so counting line ends tells how many have been printed so far.
    auto lines = [&] {
        auto text = kelvo_test::slurp(out);
        return std::count(text.begin(), text.end(), '\n');
    };
    // Waiting here makes sure that the next two bytes arrive while the command is already
    // following.
    ASSERT_TRUE(kelvo_test::Until([&] { return lines() == 1; })) << "what was there already";
    Write(2);
    Write(3);
    EXPECT_TRUE(kelvo_test::Until([&] { return lines() == 3; })) << kelvo_test::slurp(out);
    EXPECT_NE(kelvo_test::slurp(out).find("  0x378    3  0x03\n"), std::string::npos);
    // The signal asks it to stop, and a follower that is stopped this way ends with success.
    follow.signal(SIGTERM);
    EXPECT_EQ(follow.wait(5000), 0);
    // With a time limit it ends by itself, after printing the three bytes received so far once
    // more.
    auto timed = sim({"lpt", "--follow", "--seconds", "0.2"});
    EXPECT_EQ(timed.exit_code, 0);
    EXPECT_EQ(std::count(timed.out.begin(), timed.out.end(), '\n'), 3);
}

TEST_F(KelvoSimLpt, LptFollowEndsQuietlyWhenItsReaderGoesAway) {
    Write('A');
    kelvo_test::FifoReader reader(machine_.dir() /
                                  "lpt.out");  // `kelvo-sim lpt --follow | head -1`
    kelvo_test::Program follow(KELVO_SIM_PATH, {},
                               {"lpt", "--follow", "--machine", machine_.dir().string()},
                               reader.path().string());
    ASSERT_TRUE(follow.started());
    // The first byte has to be through before the reader leaves, so that the command is known to
    // be following.
    EXPECT_NE(reader.first_line().find("0x41 'A'"), std::string::npos);
    reader.go_away();
    // One more byte gives the command something to print after its reader has gone.
    Write('B');
    bool ended = kelvo_test::Until([&] { return follow.wait(0).has_value(); });
    ASSERT_TRUE(ended);
    // As with trace, 0 shows that it ended of its own accord and was not killed by SIGPIPE.
    EXPECT_EQ(follow.wait(0), 0) << "not ended by a signal";
}

// Uses the plain fixture, which boots nothing, since the one with the device would already have a
// machine.
TEST_F(KelvoSim, LptNeedsAMachine) {
    auto r = sim({"lpt"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("no machine in"), std::string::npos) << r.err;
}

}  // namespace
