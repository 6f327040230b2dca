// The console program's command line, and what it changes of the settings for its run.
#include "app/cli_options.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/cli_json.h"
#include "app/cli_run.h"
#include "shared/settings.h"

namespace {

std::optional<CliOptions> Parse(std::vector<std::string> args, int* status = nullptr) {
    args.insert(args.begin(), "kelvo-cli");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto parsed = ParseCliOptions(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (status) *status = parsed.exit_status;
    return parsed.options;
}

TEST(CliOptions, BadArgumentsEndWithExitStatusTwoAndHelpWithZero) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, CliExitBadArguments},
        {{"frobnicate"}, CliExitBadArguments},
        {{"monitor", "--poll", "0"}, CliExitBadArguments},
        {{"monitor", "--duration", "-1"}, CliExitBadArguments},
        {{"monitor", "--levels", "all"}, CliExitBadArguments},  // a test's option
        {{"test", "--cores", "2"}, CliExitBadArguments},
        {{"test", "--order", "sideways"}, CliExitBadArguments},
        {{"test", "--duration", "0"}, CliExitBadArguments},
        {{"test", "--duration", "60001"}, CliExitBadArguments},
        {{"test", "--poll-for-changes", "--no-poll-for-changes"}, CliExitBadArguments},
        {{"info", "--poll", "100"}, CliExitBadArguments},
        {{"log"}, CliExitBadArguments},  // the log to convert
        {{"log", "run.csv", "--to", "xlsx"}, CliExitBadArguments},
        {{"info", "--machine"}, CliExitBadArguments},
        {{"plot", "run.csv"}, CliExitBadArguments},  // the picture to write
        {{"plot", "-o", "run.png"}, CliExitBadArguments},
        {{"plot", "run.csv", "-o", "run.png", "--width", "199"}, CliExitBadArguments},
        {{"plot", "run.csv", "-o", "run.png", "--height", "8001"}, CliExitBadArguments},
        {{"info", "--csv", "rows.csv"}, CliExitBadArguments},
        {{"--help"}, CliExitOk},
        {{"--version"}, CliExitOk},
        {{"test", "--help"}, CliExitOk},
    };
    for (const auto& c : cases) {
        int status = -1;
        EXPECT_FALSE(Parse(c.args, &status)) << testing::PrintToString(c.args);
        EXPECT_EQ(status, c.status) << testing::PrintToString(c.args);
    }
}

// Durations as the neighbouring tools take them: a plain number is seconds, or a number with
// s, m or h; a test's level interval stays whole seconds.
TEST(CliOptions, DurationsTakeSecondsMinutesAndHours) {
    struct Case {
        std::vector<std::string> args;
        std::optional<double> monitor, timeout;
        std::optional<std::uint32_t> level;
    } cases[] = {
        {{"monitor", "--duration", "90"}, 90, {}, {}},
        {{"monitor", "--duration", "90s"}, 90, {}, {}},
        {{"monitor", "--duration", "5m"}, 300, {}, {}},
        {{"monitor", "--duration", "2h"}, 7200, {}, {}},
        {{"monitor", "--duration", "1.5m", "--timeout", "0.5s"}, 90, 0.5, {}},
        {{"test", "--duration", "5m", "--timeout", "2h"}, {}, 7200, 300},
        {{"test", "--duration", "30"}, {}, {}, 30},
    };
    for (const auto& c : cases) {
        auto o = Parse(c.args);
        ASSERT_TRUE(o) << testing::PrintToString(c.args);
        EXPECT_EQ(o->monitor_seconds, c.monitor) << testing::PrintToString(c.args);
        EXPECT_EQ(o->timeout_seconds, c.timeout) << testing::PrintToString(c.args);
        EXPECT_EQ(o->level_seconds, c.level) << testing::PrintToString(c.args);
    }
    for (std::vector<std::string> bad : {std::vector<std::string>{"monitor", "--duration", "5x"},
                                         {"monitor", "--duration", "m"},
                                         {"monitor", "--duration", "0s"},
                                         {"monitor", "--timeout", "-1m"},
                                         {"test", "--duration", "1.5s"},
                                         {"test", "--duration", "17h"},
                                         {"info", "--timeout", "5"},
                                         {"log", "x.csv", "-q"}}) {
        int status = -1;
        EXPECT_FALSE(Parse(bad, &status)) << testing::PrintToString(bad);
        EXPECT_EQ(status, CliExitBadArguments) << testing::PrintToString(bad);
    }
}

// The reason names what was given, not what it was turned into.
TEST(CliOptions, AnOutOfRangeDurationIsRefusedAsGiven) {
    std::vector<std::string> args{"kelvo-cli", "test", "--duration", "1001m"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ParseCliOptions(static_cast<int>(argv.size()), argv.data()).options);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "--duration: 1001m is not a whole number of seconds from 1 to 60000"),
              std::string::npos);
}

// Each command's help names its own exit statuses and no other's.
TEST(CliOptions, EachCommandsHelpNamesItsOwnExitStatuses) {
    struct Case {
        const char* command;
        std::vector<const char*> has, lacks;
    } cases[] = {
        {"monitor",
         {"\n  0    the monitor ran", "\n  2    bad arguments", "and cpuN_mechanism:"},
         {"\n  3 ", "\n  124", "\n  130"}},
        {"test",
         {"\n  3    a level", "\n  124  the --timeout", "\n  130  Ctrl-C", "\n  143  SIGTERM",
          "level table's order", "and cpuN_mechanism:"},
         {"the monitor ran"}},
        {"info", {"\n  0    the report"}, {"\n  3 ", "\n  130", "cpuN_mechanism"}},
        {"log", {"\n  1    the log cannot be read"}, {"\n  3 ", "\n  130", "cpuN_mechanism"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"kelvo-cli", c.command, "--help"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        ParseCliOptions(static_cast<int>(argv.size()), argv.data());
        std::string help = testing::internal::GetCapturedStdout();
        for (const char* text : c.has)
            EXPECT_NE(help.find(text), std::string::npos) << c.command << ": " << text << "\n"
                                                          << help;
        for (const char* text : c.lacks)
            EXPECT_EQ(help.find(text), std::string::npos) << c.command << ": " << text << "\n"
                                                          << help;
        EXPECT_NE(help.find("\"v\": " + std::to_string(CliJsonVersion) + ","), std::string::npos)
            << "the schema's version: " << help;
    }
}

TEST(CliOptions, ATestsChoicesAreRead) {
    auto o =
        Parse({"test", "--levels", "TDP%,50%", "--cores", "dual,0", "--order", "per-level",
               "--duration", "3", "--no-poll-for-changes", "--cycle", "--json", "--poll", "100"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, CliCommand::Test);
    EXPECT_EQ(o->levels, (std::vector<std::string>{"TDP%", "50%"}));
    EXPECT_EQ(o->columns, (std::vector<int>{2, 0}));
    EXPECT_EQ(o->order, 2u);
    EXPECT_EQ(o->level_seconds, 3u);
    EXPECT_EQ(o->poll_for_changes, false);
    EXPECT_TRUE(o->cycle);
    EXPECT_FALSE(o->idle_between);
    EXPECT_TRUE(o->json);
    EXPECT_EQ(o->poll_ms, 100u);
    EXPECT_FALSE(o->quiet);
    for (const char* quiet : {"-q", "--quiet"}) {
        auto q = Parse({"test", quiet});
        ASSERT_TRUE(q);
        EXPECT_TRUE(q->quiet) << quiet;
    }

    auto defaults = Parse({"test", "--levels", "all"});
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(defaults->levels.empty()) << "all: every level";
    EXPECT_TRUE(defaults->columns.empty());
    EXPECT_EQ(defaults->order, 1u);
    EXPECT_FALSE(defaults->poll_for_changes) << "as stored";
}

TEST(CliOptions, APlotAndTheRowsToTheMillisecond) {
    auto o = Parse({"plot", "run.jsonl", "-o", "run.svg", "--width", "800", "--machine", "/lab"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, CliCommand::Plot);
    EXPECT_EQ(o->log_input, "run.jsonl");
    EXPECT_EQ(o->picture, "run.svg");
    EXPECT_EQ(o->picture_width, 800);
    EXPECT_EQ(o->picture_height, 700) << "the default";
    EXPECT_EQ(o->machine, "/lab");
    for (const char* command : {"monitor", "test"}) {
        auto run = Parse({command, "--csv", "rows.csv", "--log", "run.csv"});
        ASSERT_TRUE(run) << command;
        EXPECT_EQ(run->csv_file, "rows.csv");
        EXPECT_EQ(run->log_file, "run.csv");
    }
}

TEST(CliOptions, TheMachineAndTheLogToConvert) {
    auto o = Parse({"--machine", "/lab/bench", "log", "run.csv", "--to", "jsonl"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, CliCommand::Log);
    EXPECT_EQ(o->machine, "/lab/bench");
    EXPECT_EQ(o->log_input, "run.csv");
    EXPECT_EQ(o->to, "jsonl");
    auto after = Parse({"monitor", "--machine", "/lab/other"});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->machine, "/lab/other") << "after the command too";
    auto csv = Parse({"log", "run.csv"});
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->to, "csv");
    EXPECT_EQ(csv->machine, "");
}

TEST(CliOptions, PathsOnTheCommandLineAreSpelledAsTheMachineSpellsThem) {
    EXPECT_EQ(CliPath("C:\\x.csv"), "C:\\x.csv") << "on the machine's drive";
    EXPECT_EQ(CliPath("c:/logs/x.csv"), "c:/logs/x.csv");
    EXPECT_EQ(CliPath("/tmp/run/x.csv"), "Z:\\tmp\\run\\x.csv");
    auto relative = CliPath("x.csv");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->rfind("Z:\\", 0), 0u) << *relative;
    EXPECT_TRUE(relative->ends_with("\\x.csv")) << *relative;
}

TEST(CliOptions, TheRunChangesOnlyWhatItWasGiven) {
    ToolSettings stored{};
    SetDefaultSettings(&stored);
    stored.TestFlags = 0x07080033;  // monitor mode, poll for changes, 30 minutes a level
    std::strcpy(stored.LogFile, "C:\\KelvoLog.csv");
    struct Case {
        std::vector<std::string> args;
        std::string log;
        std::uint32_t flags, poll_ms;
        const char* log_file;
    } cases[] = {
        {{"info"}, "", 0x07080032, 2000, "C:\\KelvoLog.csv"},
        {{"monitor", "--poll", "100", "--log", "x.csv"},
         "/tmp/x.csv",
         0x07080033,
         100,
         "/tmp/x.csv"},
        {{"test"}, "", 0x07080032, 2000, "C:\\KelvoLog.csv"},
        {{"test", "--duration", "3", "--no-poll-for-changes"},
         "",
         0x00030026,
         2000,
         "C:\\KelvoLog.csv"},
        {{"test", "--poll-for-changes"}, "", 0x07080032, 2000, "C:\\KelvoLog.csv"},
    };
    for (const auto& c : cases) {
        auto o = Parse(c.args);
        ASSERT_TRUE(o) << testing::PrintToString(c.args);
        ToolSettings s = stored;
        ApplyCliSettings(*o, c.log, s);
        EXPECT_EQ(s.TestFlags, c.flags) << testing::PrintToString(c.args);
        EXPECT_EQ(s.PollPeriod, c.poll_ms) << testing::PrintToString(c.args);
        EXPECT_STREQ(s.LogFile, c.log_file) << testing::PrintToString(c.args);
        EXPECT_EQ(s.OutputFlags, stored.OutputFlags);
    }
}

}  // namespace
