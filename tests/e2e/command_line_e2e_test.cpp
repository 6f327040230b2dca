// What a newcomer and a lab script meet first, through the real programs: help and version
// without a window, kelvo without a display and started twice, the machine each program runs
// on, the shipped profiles, numbers out of range, the workload test's plan and progress, the
// paths given to --log, and the CSV log read by today's tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e_fixture.h"
#include "platform/events.h"
#include "support/json_lines.h"

namespace {

using namespace kelvo_e2e;
using kelvo_test::shell_quote;
namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& wanted) {
    return text.find(wanted) != std::string::npos;
}

// Neither a display nor a chosen Qt platform, whatever the host has.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

class CommandLineE2e : public KelvoE2e {
protected:
    // Runs `program` with `args` without a display, on the test's machine unless `env` (more
    // arguments of env) says otherwise.
    RunResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& env = {}) {
        std::string command = kNoDisplay + " " +
                              (env.empty() ? "KELVO_MACHINE=" + shell_quote(Dir()) : env) +
                              " LC_ALL=C.UTF-8 " + shell_quote(program);
        for (const auto& a : args) command += " " + shell_quote(a);
        return kelvo_test::run_command(command);
    }
    // The same with KELVO_MACHINE unset and the per-user state below the test's directory.
    RunResult RunOnDefault(const std::string& program, const std::vector<std::string>& args) {
        return Run(program, args, "-u KELVO_MACHINE XDG_STATE_HOME=" + shell_quote(State()));
    }
    std::string Dir() const { return machine_.dir().string(); }
    std::string State() const { return (machine_.dir() / "state").string(); }
};

TEST_F(CommandLineE2e, KelvoAnswersHelpAndVersionWithoutStartingItsWindow) {
    RunResult help = Run(KELVO_PATH, {"--help"});
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_TRUE(Has(help.out, "Usage: kelvo") && Has(help.out, "--machine DIR") &&
                Has(help.out, "kelvo-sim ui") && Has(help.out, "kelvo-cli"))
        << help.out;
    EXPECT_EQ(help.err, "");
    RunResult version = Run(KELVO_PATH, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("kelvo ", 0), 0u) << version.out;
    for (const char* program : {KELVO_CLI_PATH, KELVO_SIM_PATH}) {
        RunResult v = Run(program, {"--version"});
        EXPECT_EQ(v.exit_code, 0) << program;
        EXPECT_EQ(v.out.substr(v.out.find(' ')), version.out.substr(version.out.find(' ')))
            << "one version for all: " << v.out;
    }
    EXPECT_EQ(Windows(), "") << "no window was shown";
    RunResult bad = Run(KELVO_PATH, {"--machine"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_TRUE(Has(bad.err, "--machine needs")) << bad.err;
}

TEST_F(CommandLineE2e, WithoutADisplayKelvoSaysItRunsOffScreenAndHowToDriveIt) {
    const auto err = machine_.dir() / "kelvo.err";
    Program kelvo("/usr/bin/env", {"KELVO_MACHINE=" + Dir()},
                  {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", KELVO_PATH},
                  "", err.string());
    ASSERT_TRUE(WaitFor("Polling Period"));
    auto said = Lines(kelvo_test::slurp(err));
    auto off_screen = std::count_if(said.begin(), said.end(), [](const std::string& line) {
        return Has(line, "kelvo: ") && Has(line, "off screen") && Has(line, "kelvo-sim ui") &&
               Has(line, "kelvo-cli");
    });
    EXPECT_EQ(off_screen, 1) << kelvo_test::slurp(err);

    // The driver it installed beside itself, spelled on the host's drive.
    std::string status = Sim({"status"}).out;
    auto image = status.find("image ");
    ASSERT_NE(image, std::string::npos) << status;
    std::string image_path = status.substr(image + 6, status.find('\n', image) - image - 6);
    EXPECT_EQ(image_path.rfind("Z:\\", 0), 0u) << image_path;
    EXPECT_EQ(image_path.find('/'), std::string::npos) << "one kind of separator: " << image_path;
    EXPECT_TRUE(image_path.ends_with("\\kelvo.sys")) << image_path;

    // A second start brings the first window forward and says so.
    RunResult second = Run(KELVO_PATH, {});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_TRUE(Has(second.err,
                    "already runs on this machine (process " + std::to_string(kelvo.pid()) + ")"))
        << second.err;
    EXPECT_TRUE(Has(second.err, "kelvo-sim ui")) << second.err;
    EXPECT_EQ(ExitKelvo(kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo.pid())});
}

// The second kelvo names the instance that runs from the moment it runs, and says what became
// of its window: kelvo-cli has none, and a kelvo still starting has none up yet.
TEST_F(CommandLineE2e, ASecondKelvoNamesTheFirstInstanceAndWhatBecameOfItsWindow) {
    {
        Program cli(KELVO_CLI_PATH, {}, {"monitor", "--machine", Dir()},
                    (machine_.dir() / "cli.out").string(), "/dev/null");
        ASSERT_TRUE(WaitUntil(
            [&] { return Has(kelvo_test::slurp(machine_.dir() / "cli.out"), "Polling Period"); }));
        RunResult second = Run(KELVO_PATH, {});
        EXPECT_EQ(second.exit_code, 0);
        EXPECT_TRUE(Has(second.err, "kelvo: kelvo-cli already runs on this machine (process " +
                                        std::to_string(cli.pid()) +
                                        "); it has no window to bring forward"))
            << second.err;
        EXPECT_FALSE(Has(second.err, "brought forward")) << second.err;
        cli.signal(SIGTERM);
        EXPECT_TRUE(cli.wait(20000));
    }
    // An instance that holds the instance event before its window is up, as a starting kelvo
    // does.
    platform::sim::select_machine(machine_.dir());
    auto starting = platform::create_event("KELVO_Instance", false, false);
    ASSERT_TRUE(starting.event);
    RunResult second = Run(KELVO_PATH, {});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_TRUE(Has(second.err, "kelvo: kelvo already runs on this machine (process " +
                                    std::to_string(::getpid()) +
                                    "); its window is not up yet, so nothing was brought forward"))
        << second.err;
}

TEST_F(CommandLineE2e, EveryProgramTakesMachineAndNamesThePerUserOne) {
    const std::string per_user = State() + "/kelvo/machine";
    struct Case {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {KELVO_SIM_PATH, {"status"}},
        {KELVO_CLI_PATH, {"info"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        auto with_option = c.args;
        with_option.insert(with_option.end(), {"--machine", Dir()});
        RunResult chosen =
            Run(c.program, with_option, "-u KELVO_MACHINE XDG_STATE_HOME=" + shell_quote(State()));
        EXPECT_EQ(chosen.exit_code, 0) << chosen.err;
        EXPECT_EQ(chosen.err, "") << "a machine chosen is not named";
        EXPECT_FALSE(fs::exists(per_user)) << "the per-user machine is left alone";
        RunResult fallback = RunOnDefault(c.program, c.args);
        EXPECT_TRUE(Has(fallback.err, "on the per-user machine " + per_user)) << fallback.err;
        EXPECT_TRUE(Has(fallback.err, "--machine DIR or KELVO_MACHINE=DIR")) << fallback.err;
    }
    RunResult kelvo = RunOnDefault(KELVO_PATH, {"--machine", Dir(), "--version"});
    EXPECT_EQ(kelvo.exit_code, 0);
}

TEST_F(CommandLineE2e, KelvoRunsOnTheMachineItIsGiven) {
    const auto err = machine_.dir() / "kelvo.err";
    Program kelvo(KELVO_PATH, {"QT_QPA_PLATFORM=offscreen", "KELVO_MACHINE="}, {"--machine", Dir()},
                  "", err.string());
    ASSERT_TRUE(WaitFor("Polling Period")) << kelvo_test::slurp(err);
    EXPECT_EQ(kelvo_test::slurp(err).find("per-user"), std::string::npos);
    EXPECT_EQ(ExitKelvo(kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo.pid())});
}

// An empty --machine is a variable a script left unset: refused, never the per-user machine.
// KELVO_MACHINE set empty stays as unset, as the README says.
TEST_F(CommandLineE2e, AnEmptyMachineNameIsRefusedByEveryProgram) {
    const std::string per_user = State() + "/kelvo/machine";
    struct Case {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {KELVO_SIM_PATH, {"--machine", "", "status"}},
        {KELVO_SIM_PATH, {"boot", "--machine", ""}},
        {KELVO_SIM_PATH, {"ui", "list", "--machine", ""}},
        {KELVO_CLI_PATH, {"--machine", "", "info"}},
        {KELVO_CLI_PATH, {"monitor", "--duration", "1", "--machine", ""}},
        {KELVO_CLI_PATH, {"log", "run.csv", "--machine", ""}},
        {KELVO_PATH, {"--machine", ""}},
        {KELVO_PATH, {"--machine="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
        RunResult r = RunOnDefault(c.program, c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_TRUE(Has(r.err, "--machine needs the machine's directory, not an empty name"))
            << r.err;
        EXPECT_FALSE(Has(r.err, "per-user")) << r.err;
        EXPECT_FALSE(fs::exists(per_user)) << "the per-user machine is left alone";
    }
    EXPECT_EQ(Windows(), "") << "no window was shown";
    RunResult empty_env =
        Run(KELVO_SIM_PATH, {"status"}, "KELVO_MACHINE= XDG_STATE_HOME=" + shell_quote(State()));
    EXPECT_TRUE(Has(empty_env.err, "on the per-user machine " + per_user)) << empty_env.err;
}

// kelvo's own options and Qt's: anything else ends with the usage and status 2 before the
// machine is touched; Qt's options still reach Qt.
TEST_F(CommandLineE2e, KelvoRefusesUnknownOptionsAndLeavesQtItsOwn) {
    const std::string per_user = State() + "/kelvo/machine";
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--bogus"}, "kelvo: unknown option --bogus\n"},
        {{"-x"}, "kelvo: unknown option -x\n"},
        {{"--platformx", "offscreen"}, "kelvo: unknown option --platformx\n"},
        {{"-reverse=yes"}, "kelvo: unknown option -reverse=yes\n"},
        {{"extra"}, "kelvo: unexpected argument extra\n"},
        {{"-platform", "offscreen", "--bogus"}, "kelvo: unknown option --bogus\n"},
    };
    for (const auto& c : cases) {
        RunResult r = RunOnDefault(KELVO_PATH, c.args);
        EXPECT_EQ(r.exit_code, 2) << c.said;
        EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
        EXPECT_TRUE(Has(r.err, "Usage: kelvo [OPTIONS] [Qt options]")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(per_user)) << "the machine is not touched";
    }
    EXPECT_EQ(Windows(), "") << "no window was shown";

    const auto err = machine_.dir() / "kelvo.err";
    Program kelvo("/usr/bin/env", {},
                  {"-u", "QT_QPA_PLATFORM", KELVO_PATH, "-platform", "offscreen", "--style=Fusion",
                   "-reverse", "--machine", Dir()},
                  "", err.string());
    ASSERT_TRUE(WaitFor("Polling Period")) << kelvo_test::slurp(err);
    EXPECT_FALSE(Has(kelvo_test::slurp(err), "unknown option")) << kelvo_test::slurp(err);
    EXPECT_EQ(ExitKelvo(kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo.pid())});
}

TEST_F(CommandLineE2e, TheShippedProfilesAreListedWithTheirDescriptions) {
    RunResult list = Run(KELVO_SIM_PATH, {"profiles"});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    auto lines = Lines(list.out);
    fs::path shipped = fs::path(KELVO_SIM_PATH).parent_path() / "profiles";
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(shipped)) {
        if (entry.path().extension() != ".toml") continue;
        ++files;
        std::string name = entry.path().stem().string();
        bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(name + " ", 0) == 0 && l.find_first_not_of(' ', name.size()) != l.npos;
        });
        EXPECT_TRUE(listed) << name << " with its description in:\n" << list.out;
    }
    EXPECT_EQ(lines.size(), files);
    EXPECT_TRUE(Has(list.out, "Obrin-class dual-core notebook")) << list.out;

    RunResult unknown = Run(KELVO_SIM_PATH, {"boot", "--profile", "nosuch"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_TRUE(Has(unknown.err, "no profile named \"nosuch\"")) << unknown.err;
    EXPECT_TRUE(Has(unknown.err, "hot-room ") && Has(unknown.err, "  default ")) << unknown.err;
}

TEST_F(CommandLineE2e, NumbersOutOfRangeAreRefusedWithTheRangeInWords) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {KELVO_CLI_PATH,
         {"monitor", "--duration", "0"},
         "--duration: 0 is not a number of seconds above 0, at most 31536000 (a year)"},
        {KELVO_CLI_PATH,
         {"monitor", "--poll", "0"},
         "--poll: 0 is not a whole number of milliseconds from 1 to 3600000"},
        {KELVO_CLI_PATH,
         {"test", "--duration", "60001"},
         "--duration: 60001 is not a whole number of seconds from 1 to 60000"},
        {KELVO_SIM_PATH, {"trace", "--seconds", "-1"}, "is not a number of seconds above 0"},
        {KELVO_SIM_PATH,
         {"lpt", "--follow", "--seconds", "0"},
         "0 is not a number of seconds above 0"},
        // Past a year, or not finite: refused before anything waits on it.
        {KELVO_CLI_PATH,
         {"monitor", "--duration", "1e10"},
         "--duration: 1e10 is not a number of seconds above 0, at most 31536000 (a year)"},
        {KELVO_CLI_PATH, {"test", "--duration", "inf"}, "--duration: inf is not a whole number"},
        {KELVO_CLI_PATH, {"monitor", "--poll", "1e300"}, "--poll: 1e300 is not a whole number"},
        {KELVO_SIM_PATH,
         {"ui", "box", "--timeout", "1e308"},
         "--timeout: 1e308 is not a number of seconds from 0, at most 31536000 (a year)"},
        {KELVO_SIM_PATH,
         {"ui", "wait", Id(IDD_MAIN), Id(IDC_PROCESSOR_NAME), "x", "--timeout", "1e300"},
         "--timeout: 1e300 is not a number of seconds from 0"},
        {KELVO_SIM_PATH,
         {"ui", "wait", Id(IDD_MAIN), Id(IDC_PROCESSOR_NAME), "x", "--timeout", "nan"},
         "nan is not"},
        {KELVO_SIM_PATH,
         {"trace", "--seconds", "nan"},
         "--seconds: nan is not a number of seconds"},
        {KELVO_SIM_PATH,
         {"trace", "--seconds", "inf"},
         "--seconds: inf is not a number of seconds"},
        {KELVO_SIM_PATH,
         {"lpt", "--follow", "--seconds", "31536001"},
         "31536001 is not a number of seconds above 0, at most 31536000 (a year)"},
        {KELVO_SIM_PATH,
         {"boot", "--acceleration", "inf"},
         "--acceleration: inf is not a factor from 0.001 to 1000"},
        {KELVO_SIM_PATH,
         {"fault", "wmi", "--count", "99999999999"},
         "--count: 99999999999 is not a whole number of calls from 1 to 2147483647"},
        {KELVO_SIM_PATH,
         {"fault", "power", "--count", "1e10"},
         "--count: 1e10 is not a whole number of calls from 1 to 2147483647"},
        {KELVO_SIM_PATH,
         {"fault", "thread", "--after", "3000000000"},
         "--after: 3000000000 is not a whole number of calls from 0 to 2147483647"},
        {KELVO_SIM_PATH,
         {"fault", "ioctl", "0x222004", "--count", "0"},
         "--count: 0 is not a whole number of calls from 1 to 2147483647"},
    };
    for (const auto& c : cases) {
        RunResult r = Run(c.program, c.args);
        EXPECT_NE(r.exit_code, 0) << c.said;
        EXPECT_TRUE(Has(r.err, c.said)) << r.err;
        EXPECT_FALSE(Has(r.err, "1797693") || Has(r.err, "0.000000")) << r.err;
    }
}

TEST_F(CommandLineE2e, TheTestPrintsItsPlanBeforeItStartsButNotInJson) {
    RunResult r = Run(KELVO_CLI_PATH, {"test", "--levels", "50%", "--cores", "0", "--duration", "1",
                                       "--no-poll-for-changes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string plan =
        "Plan: 1 level (50%) x 1 processor column (0), 1 s each: 1 interval, 1 s in all";
    auto at = r.out.find(plan);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_LT(at, r.out.find("** Test Starts **")) << r.out;
    EXPECT_EQ(r.err, "") << "no progress line where standard error is no terminal";

    RunResult json = Run(KELVO_CLI_PATH, {"test", "--levels", "50%", "--cores", "0", "--duration",
                                          "1", "--no-poll-for-changes", "--json"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_FALSE(Has(json.out, "Plan:")) << json.out;
    kelvo_test::JsonLineSchema schema(KELVO_CLI_SCHEMA);
    for (const auto& line : Lines(json.out)) EXPECT_EQ(schema.Problems(line), "") << line;
    EXPECT_EQ(json.err, "");
    ExpectNothingLeftRunning();
}

// Runs kelvo-cli with standard error on a terminal; returns what the terminal received.
std::string OnATerminal(const std::string& machine, const std::vector<std::string>& args,
                        const std::string& out_file, int& exit_code) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "<no terminal>";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, 2);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        close(master);
        setenv("KELVO_MACHINE", machine.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<std::string> all{KELVO_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(KELVO_CLI_PATH, argv.data());
        _exit(127);
    }
    close(slave);
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return seen;
}

TEST_F(CommandLineE2e, OnATerminalTheProgressLineIsRedrawnInPlaceAndTakenAway) {
    const auto out = machine_.dir() / "test.out";
    int status = -1;
    std::string terminal =
        OnATerminal(Dir(),
                    {"test", "--levels", "TDP%,50%", "--cores", "0", "--duration", "1",
                     "--no-poll-for-changes", "--poll", "200"},
                    out.string(), status);
    EXPECT_EQ(status, 0) << terminal;
    EXPECT_TRUE(Has(terminal, "\r\x1b[Klevel 1 of 2, ")) << terminal;
    EXPECT_TRUE(Has(terminal, "\r\x1b[Klevel 2 of 2, ")) << terminal;
    EXPECT_TRUE(Has(terminal, " elapsed, about ")) << terminal;
    EXPECT_TRUE(Has(terminal, " left, hottest ") && Has(terminal, "\u00B0C")) << terminal;
    EXPECT_TRUE(terminal.ends_with("\r\x1b[K")) << "the line is taken away at the end";
    std::string printed = kelvo_test::slurp(out);
    EXPECT_FALSE(Has(printed, "\x1b[K") || Has(printed, "elapsed"))
        << "nothing of it on standard output";
    EXPECT_TRUE(Has(
        printed, "Plan: 2 levels (TDP%, 50%, in the level table's order) x 1 processor column (0)"))
        << printed;
    ExpectNothingLeftRunning();
}

TEST_F(CommandLineE2e, LogPathsLandWhereTheReadmeSays) {
    RunResult drive = Run(
        KELVO_CLI_PATH, {"monitor", "--poll", "100", "--duration", "1", "--log", "C:\\bench.csv"});
    EXPECT_EQ(drive.exit_code, 0) << drive.err;
    EXPECT_TRUE(fs::exists(platform::sim::drive_dir(machine_.dir(), 'C') / "bench.csv"))
        << "on the machine's C: drive";
    EXPECT_TRUE(Has(drive.out, " - C:\\bench.csv")) << drive.out;

    const auto host = machine_.dir() / "host.csv";
    RunResult on_host = Run(
        KELVO_CLI_PATH, {"monitor", "--poll", "100", "--duration", "1", "--log", host.string()});
    EXPECT_EQ(on_host.exit_code, 0) << on_host.err;
    EXPECT_TRUE(fs::exists(host));
    EXPECT_TRUE(Has(on_host.out, " - " + kelvo_test::OnHostDrive(host.string()))) << on_host.out;

    RunResult folder = Run(KELVO_CLI_PATH, {"monitor", "--duration", "1", "--log", Dir()});
    EXPECT_EQ(folder.exit_code, 2);
    EXPECT_EQ(folder.err, "kelvo-cli: --log: " + Dir() +
                              " is a folder; give the path of the log file to write\n");
    EXPECT_EQ(folder.out, "");
    ExpectNothingLeftRunning();
}

// A conversion that leaves rows out says so on standard error, once, with how many and why;
// the rows it could convert are still its output and the status stays 0.
TEST_F(CommandLineE2e, ALogConversionSaysHowManyRowsItSkippedAndWhy) {
    const auto log = machine_.dir() / "cut.csv";
    {
        std::ofstream out(log, std::ios::binary);
        out << "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   "
               "DTS(Processor 1),\r\n"
            << "10:00:00, 2000, 1000, 61, 0,  0, 45, 2, 5, 90.0, 100.0,\r\n"
            << "10:00:01, 2000, 1\r\n"
            << "later, 2000, 1000, 61, 0,\r\n"
            << "10:00:02, nan, 1e400, 61, 0,  0, 45, 2, 5, 90.0, 100.0,\r\n";
    }
    for (const char* to : {"csv", "jsonl"}) {
        RunResult r = Run(KELVO_CLI_PATH, {"log", log.string(), "--to", to});
        EXPECT_EQ(r.exit_code, 0) << to;
        EXPECT_EQ(r.err,
                  "kelvo-cli: log: 2 of 4 rows skipped: 1 without a time of day, 1 with fewer "
                  "than the time and the four processor fields\n");
        EXPECT_EQ(Lines(r.out).size(), std::string(to) == "csv" ? 3u : 2u) << r.out;
        if (std::string(to) == "jsonl") {
            auto last = nlohmann::json::parse(Lines(r.out).back());
            EXPECT_TRUE(last["cpu0_mhz"].is_null() && last["cpu1_mhz"].is_null()) << r.out;
        }
    }
}

TEST_F(CommandLineE2e, AConvertedLogIsReadByPythonsCsvModuleAsItIs) {
    const auto log = machine_.dir() / "run.csv";
    ASSERT_EQ(
        Run(KELVO_CLI_PATH, {"monitor", "--poll", "100", "--duration", "2", "--log", log.string()})
            .exit_code,
        0);
    RunResult csv = Run(KELVO_CLI_PATH, {"log", log.string(), "--to", "csv"});
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    const auto converted = machine_.dir() / "run-utf8.csv";
    std::ofstream(converted, std::ios::binary) << csv.out;
    const auto script = machine_.dir() / "read.py";
    std::ofstream(script) << R"(import csv, datetime, json, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
assert rows, "no rows"
assert all(None not in r for r in rows), "a column without a name"
for r in rows:
    t = datetime.datetime.fromisoformat(r["time"])
    assert t.tzinfo is not None, r["time"]
    assert int(r["cpu0_mhz"]) > 0 and float(r["zone0_temp_c"]) > 0
first = datetime.datetime.fromisoformat(rows[0]["time"])
now = datetime.datetime.now(datetime.timezone.utc)
assert abs((now - first).total_seconds()) < 3600, (first, now)
lines = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")]
assert [l["time"] for l in lines] == [r["time"] for r in rows]
print(",".join(rows[0].keys()))
print(len(rows))
)";
    RunResult jsonl = Run(KELVO_CLI_PATH, {"log", log.string(), "--to", "jsonl"});
    ASSERT_EQ(jsonl.exit_code, 0) << jsonl.err;
    const auto lines = machine_.dir() / "run.jsonl";
    std::ofstream(lines, std::ios::binary) << jsonl.out;
    RunResult python = kelvo_test::run_command("python3 " + shell_quote(script.string()) + " " +
                                               shell_quote(converted.string()) + " " +
                                               shell_quote(lines.string()));
    ASSERT_EQ(python.exit_code, 0) << python.err;
    auto said = Lines(python.out);
    ASSERT_EQ(said.size(), 2u) << python.out;
    EXPECT_EQ(said[0].rfind("time,run,cpu0_mhz,cpu1_mhz,cpu0_dts_c,cpu1_dts_c,zone0_num,", 0), 0u)
        << said[0];
    EXPECT_TRUE(said[0].ends_with(",clock_modulation")) << said[0];
    EXPECT_EQ(std::stoul(said[1]) + 1, CrLfLines(log).size()) << "every row, without the header";

    const auto none = (machine_.dir() / "none.csv").string();
    RunResult missing = Run(KELVO_CLI_PATH, {"log", none});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err,
              "kelvo-cli: log: " + none + " cannot be read: No such file or directory\n");
    RunResult device = Run(KELVO_CLI_PATH, {"log", "/dev/zero"});
    EXPECT_EQ(device.exit_code, 1);
    EXPECT_EQ(device.err,
              "kelvo-cli: log: /dev/zero is not a regular file (a pipe or a device): the rows' "
              "dates are worked out from the file's time and its last row, so the log is read "
              "twice; save it to a file first\n");
}

}  // namespace
