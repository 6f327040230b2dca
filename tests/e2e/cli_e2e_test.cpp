// kelvo-cli on fresh machines, as a lab script runs it: each command on the default machine
// and on the refused ones, a throttling test decided by its exit status and JSON lines, a
// signal in the middle of a run, and the answers a run that nobody watches gives.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "e2e_fixture.h"
#include "support/json_lines.h"

namespace {

using namespace kelvo_e2e;
using kelvo_test::shell_quote;
using nlohmann::json;

class KelvoCliE2e : public KelvoE2e {
protected:
    // Every line of a --json run: each one valid, the last one its end.
    std::vector<json> ValidJsonLines(const std::string& out) {
        for (const auto& line : Lines(out)) EXPECT_EQ(schema_.Problems(line), "");
        auto lines = kelvo_test::JsonLines(out);
        EXPECT_EQ(lines.empty() ? "" : lines.back().value("type", ""), "end") << out;
        return lines;
    }
    kelvo_test::JsonLineSchema schema_{KELVO_CLI_SCHEMA};
};

// Keeps the order of the output, which the sequence checks below rely on. A line without a "type"
// counts as type "" and is left out rather than throwing.
std::vector<json> OfType(const std::vector<json>& lines, const std::string& type) {
    std::vector<json> out;
    for (const auto& l : lines)
        if (l.value("type", "") == type) out.push_back(l);
    return out;
}

// Gives the events in the order they were printed, so a test can compare the whole sequence or
// just its two ends.
std::vector<std::string> EventNames(const std::vector<json>& lines) {
    std::vector<std::string> names;
    for (const auto& e : OfType(lines, "event")) names.push_back(e["event"]);
    return names;
}

bool Has(const std::string& text, const std::string& wanted) {
    return text.find(wanted) != std::string::npos;
}

// Where `wanted` first is in `text`; npos sorts after everything.
std::size_t At(const std::string& text, const std::string& wanted) {
    return text.find(wanted);
}

TEST_F(KelvoCliE2e, InfoPrintsTheStartUpReportAndEveryOspmSetting) {
    RunResult r = Cli({"info"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Has(r.out, "Orvan\u00AE Kelvo: v ")) << r.out;
    // A chain of two comparisons: the workload library's line comes before the polling period, and
    // that before the power capabilities.
    EXPECT_LT(At(r.out, "Workload library returns Context: 0x1"),
              At(r.out, "Polling Period: 2000 mSec."));
    EXPECT_LT(At(r.out, "Polling Period: 2000 mSec."), At(r.out, "=== System Power Capabilities:"));
    EXPECT_TRUE(Has(r.out, "=== Processor Power Policy:")) << r.out;
    EXPECT_FALSE(Has(r.out, "Monitor Started")) << "a look only";
    ExpectNothingLeftRunning();

    RunResult j = Cli({"info", "--json"});
    EXPECT_EQ(j.exit_code, 0) << j.err;
    auto lines = ValidJsonLines(j.out);
    // The texts are joined with a newline each to rebuild the plain output. The two come from
    // separate runs, so the comparison also needs the report to be the same from one run to the
    // next.
    std::string texts;
    for (const auto& l : OfType(lines, "line")) texts += l["text"].get<std::string>() + "\n";
    EXPECT_EQ(texts, r.out) << "the same lines, one object each";
    EXPECT_EQ(lines.back()["exit_status"], 0);
}

// Each shipped notebook runs at the top frequency its processor's brand names.
TEST_F(KelvoCliE2e, EachNotebookReportsTheTopFrequencyOfItsBrand) {
    // std::pair turns the string literals into const char*, which gives both entries one type
    // although the names differ in length.
    for (auto [profile, mhz] : {std::pair{"default", "2000"}, std::pair{"dunmar", "2333"}}) {
        SCOPED_TRACE(profile);
        ASSERT_EQ(Sim({"boot", "--profile", profile}).exit_code, 0);
        RunResult r = Cli({"info"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // The newline pins the end of the number: "2000" would otherwise also match a longer one
        // that starts with it.
        EXPECT_TRUE(Has(r.out, std::string("MaxMHz: ") + mhz + "\n")) << r.out;
        EXPECT_FALSE(Has(r.out, "MaxMHz: 0")) << r.out;
    }
}

// Each command starts as the window does: a refused machine is refused with the window's box
// on standard error and exit status 1, whatever was asked.
TEST_F(KelvoCliE2e, EveryCommandIsRefusedWhereTheWindowIsRefused) {
    // In the expected texts " / " stands between the lines of a box, the buttons follow in
    // brackets, and the answer taken comes after the arrow.
    struct Case {
        const char* profile;
        const char* box;  // as standard error shows it
    } cases[] = {
        {"not-admin", "kelvo-cli: kelvo: The administrator login is required to run the tool."},
        {"nt4",
         "kelvo-cli: Orvan\u00AE Kelvo: Invalid Operating System / Terminating Tool. [OK] -> OK"},
        {"server-2003",
         "kelvo-cli: Orvan\u00AE Kelvo: Invalid Operating System / Terminating Tool. [OK] -> OK"},
        {"model13",
         "kelvo-cli: Orvan\u00AE Kelvo: Invalid Processor / Terminating Tool. [OK] -> OK"},
        {"other-vendor",
         "kelvo-cli: Orvan\u00AE Kelvo: Invalid Processor / Terminating Tool. [OK] -> OK"},
    };
    // Each command runs on each machine, fifteen runs in all. The first word labels the trace and
    // the last one is tested for --json below, so --json has to stay at the end of its list.
    const std::vector<std::vector<std::string>> commands = {
        {"info"}, {"monitor", "--duration", "30"}, {"test", "--duration", "1", "--json"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Sim({"boot", "--profile", c.profile}).exit_code, 0);
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(c.profile) + " " + command.front());
            RunResult r = Cli(command);
            EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
            EXPECT_TRUE(Has(r.err, c.box)) << r.err;
            EXPECT_FALSE(Has(r.out, "Started")) << r.out;
            if (command.back() == "--json") {
                // A refused run still owes its reader a complete JSON stream: valid lines, closed
                // by an end line that repeats the exit status.
                auto lines = ValidJsonLines(r.out);
                EXPECT_EQ(lines.back()["exit_status"], 1);
            }
            ExpectNothingLeftRunning();
        }
    }
}

TEST_F(KelvoCliE2e, TheMonitorRunsForItsDurationLogsAndSavesNoSetting) {
    const auto log = machine_.dir() / "monitor.csv";
    RunResult r = Cli({"monitor", "--poll", "100", "--duration", "2", "--log", log.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Has(r.out, "Polling Period: 100 mSec.")) << r.out;
    EXPECT_LT(At(r.out, "** Monitor Started **"), At(r.out, "Logging to file:"));
    EXPECT_LT(At(r.out, "Logging to file:"), At(r.out, "** Monitor Stopped **"));
    EXPECT_TRUE(Has(r.out, "\u00B0C ]")) << "the zones' lines, in UTF-8: " << r.out;
    auto rows = CrLfLines(log);
    // Two seconds at 100 ms make room for about twenty polls; asking for a header and two rows
    // leaves a slow host plenty of slack. It is an ASSERT because rows[0] and rows[1] are read
    // next.
    ASSERT_GE(rows.size(), 3u) << "a header and rows";
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(rows[0].rfind("Time:,", 0), 0u) << rows[0];
    EXPECT_EQ(CsvFields(rows[1]).size(), CsvFields(rows[0]).size()) << rows[1];
    // The query has to fail: the settings key must still be absent after the run, although --poll
    // and --log were given.
    EXPECT_NE(Sim({"reg", "query", kSettingsKey}).exit_code, 0)
        << "the run's options are not stored";
    ExpectNothingLeftRunning();
}

TEST_F(KelvoCliE2e, ResultsLinesAreWrittenInTheTerminalsCharacterSet) {
    struct Case {
        const char* locale;
        const char* degrees;  // how the zone lines end
    } cases[] = {{"C.UTF-8", "\u00B0C ]"}, {"C", "?C ]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        RunResult r = Cli({"monitor", "--poll", "100", "--duration", "1"}, c.locale);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "TMP[ ") && Has(r.out, c.degrees)) << r.out;
        // Compares two truths, so it checks both ways: in the C locale the registered sign must be
        // spelled (R), and in UTF-8 that spelling must not appear.
        EXPECT_EQ(Has(r.out, "Orvan(R) Kelvo: v "), std::string(c.locale) == "C") << r.out;
    }
}

TEST_F(KelvoCliE2e, TheMonitorsJsonLinesFollowTheSchema) {
    RunResult r = Cli({"monitor", "--poll", "100", "--duration", "2", "--json"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto lines = ValidJsonLines(r.out);
    // The whole list is compared, so any further event in a plain monitor run fails the test.
    EXPECT_EQ(EventNames(lines), (std::vector<std::string>{"monitor_started", "monitor_stopped"}));
    auto samples = OfType(lines, "sample");
    ASSERT_GE(samples.size(), 3u);
    std::uint64_t last = 0;
    for (const auto& s : samples) {
        EXPECT_EQ(s["processors"].size(), 2u);
        EXPECT_EQ(s["tjmax_c"], 100);
        EXPECT_EQ(s["zones"].size(), 2u) << "the default notebook's zones, read each poll";
        // Times may repeat but never go back.
        EXPECT_GE(s["t_ms"].get<std::uint64_t>(), last);
        last = s["t_ms"];
    }
    EXPECT_EQ(samples.front()["zones"][0]["name"], "\\_TZ.THRM_0");
}

TEST_F(KelvoCliE2e, AThrottlingTestEndsWithExitStatusThreeAndNamesItsLevel) {
    // By the profile's figures, 30 °C per watt times 0.5 J per °C is a time constant of 15 s,
    // which the twentyfold acceleration cuts to 0.75 s on the clock. The 30 s allowed for a level
    // are thus far more than the heating needs.
    ASSERT_TRUE(BootProfile(kHotDualCoreProfile));
    // The poll ends a level when it sees the Thermal Monitor: a loaded host only takes longer.
    RunResult r = Cli({"test", "--levels", "TDP%,50%,55%", "--cores", "dual", "--duration", "30",
                       "--poll", "100", "--poll-for-changes", "--json"});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    auto lines = ValidJsonLines(r.out);
    auto names = EventNames(lines);
    // Guards front() and back() below, and asks for at least two events between the start and the
    // stop.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front(), "test_started");
    EXPECT_EQ(names.back(), "test_stopped");
    // Without this flag a run that reports no throttling would skip the checks in the loop and go
    // unnoticed.
    bool found = false;
    for (const auto& e : OfType(lines, "event"))
        if (e["event"] == "throttle_found") {
            found = true;
            EXPECT_EQ(e["level"], "TDP%");
            EXPECT_EQ(e["processors"], json::array({0, 1}));
        }
    EXPECT_TRUE(found) << r.out;
    std::string texts;
    for (const auto& l : OfType(lines, "line")) texts += l["text"].get<std::string>() + "\n";
    // The level's result line is printed after the test has ended, not while the level runs.
    EXPECT_LT(At(texts, "** Test Ends **"), At(texts, "Workload level: TDP%")) << texts;
    EXPECT_FALSE(Has(texts, "Workload power level: 50%")) << "it stopped at the first level";
    EXPECT_TRUE(Has(texts, "** Test Stopped (Processor 1) **")) << texts;
    EXPECT_EQ(lines.back()["exit_status"], 3);
    EXPECT_EQ(lines.back()["throttled_levels"], json::array({"TDP%"}));
    ExpectNothingLeftRunning();
}

// A test that finds nothing runs its levels in the window's order and ends with status 0.
// The README's example: on the shipped hot room, and with a failed fan, the first level
// throttles on both cores within a few model minutes (here 20 model seconds a second).
TEST_F(KelvoCliE2e, TheShippedOverheatingNotebooksThrottleADualCoreTestAtItsFirstLevel) {
    for (const char* profile : {"hot-room", "failed-fan"}) {
        SCOPED_TRACE(profile);
        ASSERT_EQ(Sim({"boot", "--profile", profile, "--acceleration", "20"}).exit_code, 0);
        RunResult r =
            Cli({"test", "--levels", "TDP%,50%", "--cores", "dual", "--duration", "30", "--json"});
        EXPECT_EQ(r.exit_code, 3) << r.err;
        auto lines = ValidJsonLines(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["throttled_levels"], json::array({"TDP%"}));
        ExpectNothingLeftRunning();
    }
}

TEST_F(KelvoCliE2e, ATestWithoutThrottlingRunsTheWindowsSequenceAndEndsWithZero) {
    struct Case {
        const char* order;
        std::vector<std::pair<std::string, json>> sequence;  // level, processors
    } cases[] = {
        {"per-core", {{"50%", {0}}, {"55%", {0}}, {"50%", {1}}, {"55%", {1}}}},
        {"per-level", {{"50%", {0}}, {"50%", {1}}, {"55%", {0}}, {"55%", {1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        RunResult r = Cli({"test", "--levels", "50,55%", "--cores", "0,1", "--order", c.order,
                           "--duration", "1", "--poll", "100", "--no-poll-for-changes", "--json"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        auto lines = ValidJsonLines(r.out);
        std::vector<std::pair<std::string, json>> started;
        for (const auto& e : OfType(lines, "event"))
            if (e["event"] == "level_started") started.emplace_back(e["level"], e["processors"]);
        EXPECT_EQ(started, c.sequence);
        std::string texts;
        for (const auto& l : OfType(lines, "line")) texts += l["text"].get<std::string>() + "\n";
        EXPECT_TRUE(Has(texts, "Test Interval: 1 seconds")) << texts;
        EXPECT_LT(At(texts, "** Test Ends **"), At(texts, "Workload level: 55%")) << texts;
        EXPECT_TRUE(lines.back()["throttled_levels"].empty());
        // A verdict per level, in their order, before the test's stop: each held.
        std::vector<std::pair<std::string, json>> judged;
        for (const auto& e : OfType(lines, "event"))
            if (e["event"] == "verdict") {
                judged.emplace_back(e["level"], e["processors"]);
                EXPECT_EQ(e["verdict"], "held");
                EXPECT_EQ(e["reason"], "none");
                EXPECT_GT(e["wall_s"].get<double>(), 0.5);
                EXPECT_TRUE(e["model_s"].is_number());
                EXPECT_TRUE(Has(e["text"], " held for ")) << e["text"];
            }
        EXPECT_EQ(judged, c.sequence);
        auto names = EventNames(lines);
        EXPECT_EQ(names.back(), "test_stopped");
        ExpectNothingLeftRunning();
    }
    RunResult text = Cli({"test", "--levels", "50%", "--cores", "0", "--duration", "1", "--poll",
                          "100", "--no-poll-for-changes"});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_TRUE(std::regex_search(
        text.out,
        std::regex(R"(\nverdict: 50% \[Processor 0\] held for [0-9.]+ s \(model [0-9.]+ s\): )"
                   R"(highest [0-9]+[^,]+C, lowest [0-9]+ MHz\n)"
                   R"(verdict: no level throttled \(1 held\)\n)")))
        << text.out;
    EXPECT_LT(At(text.out, "Workload level: 50%"), At(text.out, "verdict: "))
        << "after the summary";
}

// Each mechanism the machine can be made to slow a processor by is named where the run tells
// of the throttle: the JSON event, the level's verdict, the machine's status.
TEST_F(KelvoCliE2e, TheMechanismThatSlowedTheLevelIsNamed) {
    const std::string cool =
        "[processor]\ncount = 2\n[power]\nbattery = true\n"
        "[power.dc]\nforced_throttle = 50\n";
    const std::string passive =
        "[processor]\ncount = 2\n[thermal]\nambient_c = 35.0\nacceleration = 20.0\n"
        "r_c_per_w = 3.0\nsink_c_per_w = 0.0\n"
        "[[thermal_zone]]\nname = \"\\\\_TZ.CPUZ\"\npassive_c = 40.0\n";
    struct Case {
        const char* reason;
        std::string profile;              // empty: the default notebook
        std::vector<std::string> before;  // kelvo-sim's verb before the test starts
        std::vector<std::string> during;  // and once the level ran at its top speed
    } cases[] = {
        {"Thermal Monitor", "", {"force", "cpu", "0", "tm", "1"}, {}},
        {"battery policy", cool, {}, {"set", "ac", "off"}},
        {"clock modulation", cool, {}, {"force", "cpu", "0", "duty", "0x18"}},
        {"passive cooling", passive, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        if (c.profile.empty())
            ASSERT_EQ(Sim({"boot", "--force"}).exit_code, 0);
        else
            ASSERT_TRUE(BootProfile(c.profile));
        if (!c.before.empty()) {
            ASSERT_EQ(Sim(c.before).exit_code, 0);
        }
        auto out = machine_.dir().parent_path() / (machine_.dir().filename().string() + ".jsonl");
        auto cli = StartCli({"test", "--levels", "50%", "--cores", "0", "--duration", "30",
                             "--poll", "100", "--poll-for-changes", "--json"},
                            out);
        if (!c.during.empty()) {
            // The level's baseline is its first loaded poll: change the machine after it.
            EXPECT_TRUE(WaitUntil([&] {
                bool started = false;
                for (const auto& l : kelvo_test::JsonLines(kelvo_test::slurp(out))) {
                    started = started || l.value("event", "") == "level_started";
                    if (started && l.value("type", "") == "sample" &&
                        l["processors"][0]["mhz"] == 2000)
                        return true;
                }
                return false;
            }));
            ASSERT_EQ(Sim(c.during).exit_code, 0);
        }
        EXPECT_EQ(cli->wait(60000), 3);
        auto lines = ValidJsonLines(kelvo_test::slurp(out));
        std::filesystem::remove(out);
        std::vector<json> found, verdicts;
        for (const auto& e : OfType(lines, "event")) {
            if (e["event"] == "throttle_found") found.push_back(e);
            if (e["event"] == "verdict") verdicts.push_back(e);
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]["reason"], c.reason);
        EXPECT_TRUE(found[0]["temp_c"].is_number());
        EXPECT_TRUE(found[0]["model_s"].is_number());
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts[0]["verdict"], "throttled");
        EXPECT_EQ(verdicts[0]["reason"], c.reason);
        EXPECT_TRUE(Has(verdicts[0]["text"], std::string(", ") + c.reason)) << verdicts[0];
        EXPECT_TRUE(Has(Sim({"status"}).out, std::string("cpu 0 throttled by: ") + c.reason))
            << Sim({"status"}).out;
        EXPECT_TRUE(Has(
            Sim({"status", "--json"}).out,
            std::string("\"throttled_by\":[{\"cpu\":0,\"first\":{\"reason\":\"") + c.reason + "\""))
            << Sim({"status", "--json"}).out;
        ASSERT_EQ(Sim({"force", "clear"}).exit_code, 0);
        ExpectNothingLeftRunning();
    }
}

// The test thread's own box reaches standard error too, and a test without a result is no pass.
TEST_F(KelvoCliE2e, ATestThatAbortsEndsWithOneAndItsMessage) {
    // The forced duty stays with the machine, so the run that follows finds processor 0 already
    // throttled. No boot may come between the two.
    ASSERT_EQ(Sim({"force", "cpu", "0", "duty", "0x18"}).exit_code,
              0);  // throttled before it starts
    RunResult r = Cli({"test", "--duration", "1", "--json"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(Has(
        r.err,
        "kelvo-cli: Orvan\u00AE Kelvo: The processor is throttled prior to the test starting. / "
        "Please select another profile and restart the test. / This test will abort. [OK] -> OK"))
        << r.err;
    auto lines = ValidJsonLines(r.out);
    auto names = EventNames(lines);
    // The abort has to come before any load is put on a processor.
    EXPECT_EQ(std::count(names.begin(), names.end(), "level_started"), 0);
    EXPECT_EQ(lines.back()["exit_status"], 1);
    ExpectNothingLeftRunning();
}

// A test ended by a signal ends as a shell reports a program the signal ended, 128 + its
// number, and says what it found so far; the monitor's run was as asked whatever ended it.
TEST_F(KelvoCliE2e, ASignalEndsARunInOrderWithItsStatusAndLeavesNoWorkloadRunning) {
    const std::vector<std::string> test{"test", "--levels",   "100%", "--cores",
                                        "dual", "--duration", "600",  "--no-poll-for-changes"};
    struct Case {
        std::vector<std::string> args;
        int signal;
        int status;
        const char* last_line;
        bool loads;
    } cases[] = {
        {test, SIGINT, 130, "Stopped by SIGINT after 0 of 1 interval: none throttled so far", true},
        {test, SIGTERM, 143, "Stopped by SIGTERM after 0 of 1 interval: none throttled so far",
         true},
        {test, SIGHUP, 129, "Stopped by SIGHUP after 0 of 1 interval: none throttled so far", true},
        {{"monitor", "--poll", "100"}, SIGINT, 0, "** Monitor Stopped **", false},
        {{"monitor", "--poll", "100"}, SIGTERM, 0, "** Monitor Stopped **", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + std::to_string(c.signal));
        const auto out = machine_.dir() / "cli.out";
        auto cli = StartCli(c.args, out);
        ASSERT_TRUE(cli->started());
        std::vector<std::uint32_t> pids{static_cast<std::uint32_t>(cli->pid())};
        if (c.loads) {
            std::uint32_t p0 = 0, p1 = 0;
            ASSERT_TRUE(WaitUntil([&] {
                auto status = Sim({"status"}).out;
                p0 = WorkloadPid(status, 0), p1 = WorkloadPid(status, 1);
                return p0 && p1;
            }));
            pids.push_back(p0);
            pids.push_back(p1);
        } else {
            ASSERT_TRUE(
                WaitUntil([&] { return Has(kelvo_test::slurp(out), "** Monitor Started **"); }));
        }
        cli->signal(c.signal);
        EXPECT_EQ(cli->wait(20000), c.status);
        auto lines = Lines(kelvo_test::slurp(out));
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(Has(lines.back(), c.last_line)) << lines.back();
        ExpectNothingLeftRunning(pids);
    }
}

// -q leaves out the start-up report and nothing of the run; --timeout is the whole run's limit:
// a test it ends says what it found so far and ends with 124, a monitor with 0.
TEST_F(KelvoCliE2e, QuietLeavesOutTheStartUpReportAndTimeoutEndsTheWholeRun) {
    RunResult loud = Cli({"monitor", "--poll", "100", "--duration", "1"});
    RunResult quiet = Cli({"monitor", "-q", "--poll", "100", "--duration", "1s"});
    EXPECT_EQ(loud.exit_code, 0) << loud.err;
    EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_TRUE(Has(loud.out, "Polling Period: 100 mSec.\n")) << loud.out;
    auto lines = Lines(quiet.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(Has(lines.front(), "On Demand Clock Modulation [Processor 0]")) << quiet.out;
    EXPECT_TRUE(Has(quiet.out, "** Monitor Started **") && Has(quiet.out, "** Monitor Stopped **"))
        << quiet.out;
    for (const char* banner :
         {"Kelvo: v ", "\nProcessor: ", "\nOS version: ", "\nDriver Version: ", "\nPower Source: ",
          "\nWorkload library returns", "\nPolling Period: "})
        EXPECT_FALSE(Has("\n" + quiet.out, banner)) << banner << " in " << quiet.out;
    RunResult json = Cli({"info", "-q", "--json"});
    EXPECT_EQ(json.exit_code, 0);
    auto objects = ValidJsonLines(json.out);
    ASSERT_FALSE(OfType(objects, "line").empty());
    EXPECT_TRUE(Has(OfType(objects, "line").front()["text"], "===")) << json.out;

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* last_line;
    } cases[] = {
        {{"test", "-q", "--levels", "50%", "--cores", "dual", "--duration", "10m", "--timeout",
          "2s", "--no-poll-for-changes"},
         124,
         "Stopped by --timeout after 0 of 1 interval: none throttled so far"},
        {{"monitor", "-q", "--poll", "100", "--timeout", "1s"}, 0, "** Monitor Stopped **"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        RunResult r = Cli(c.args);
        EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
        auto out = Lines(r.out);
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(Has(out.back(), c.last_line)) << r.out;
        ExpectNothingLeftRunning();
    }
}

// A workload killed or stopped under a polling test leaves its processor at idle: the test
// names it and ends with 1, no summary and no verdict; the same fall with the workload running
// is still a throttle.
TEST_F(KelvoCliE2e, AWorkloadEndedOrStoppedUnderATestIsNoThrottle) {
    struct Case {
        const char* name;
        int signal;        // sent to processor 0's workload, or 0: its frequency forced down
        const char* line;  // the results line after the time stamp, or none
        int status;
    } cases[] = {
        {"killed", SIGKILL, "workload of processor 0 ended", 1},
        {"stopped", SIGSTOP, "workload of processor 0 stopped", 1},
        {"throttled", 0, nullptr, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Sim({"force", "clear"}).exit_code, 0);  // the case before pinned it
        const auto out = machine_.dir() / "cli.out";
        auto cli = StartCli({"test", "--levels", "100%", "--cores", "0,1", "--duration", "60",
                             "--poll", "100", "--poll-for-changes", "--json"},
                            out);
        ASSERT_TRUE(cli->started());
        std::vector<std::uint32_t> pids{static_cast<std::uint32_t>(cli->pid())};
        std::uint32_t workload = 0;
        // A poll of the level saw the loaded top frequency: the level's baseline.
        ASSERT_TRUE(WaitUntil([&] {
            workload = WorkloadPid(Sim({"status"}).out, 0);
            std::string text = kelvo_test::slurp(out);
            auto level = At(text, "\"level_started\"");
            return workload && level != std::string::npos &&
                   text.find("{\"cpu\":0,\"dts_c\"", level) != std::string::npos &&
                   text.find("\"mhz\":2000", level) != std::string::npos;
        })) << kelvo_test::slurp(out);
        pids.push_back(workload);
        if (c.signal)
            ASSERT_EQ(kill(static_cast<pid_t>(workload), c.signal), 0);
        else
            ASSERT_EQ(Sim({"force", "cpu", "0", "freq", "1000"}).exit_code, 0);
        EXPECT_EQ(cli->wait(30000), c.status);
        auto lines = ValidJsonLines(kelvo_test::slurp(out));
        ASSERT_FALSE(lines.empty());
        std::vector<std::string> texts;
        for (const auto& l : OfType(lines, "line")) texts.push_back(l["text"]);
        auto names = EventNames(lines);
        bool lost = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return Has(t, "workload of processor");
        });
        if (c.line) {
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return std::regex_match(
                    t, std::regex(std::string("[0-9]+:[0-9]{2}:[0-9]{2}:  ") + c.line));
            }));
            EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
                return Has(t, "** Test Ends **");
            })) << "no summary";
            EXPECT_EQ(std::count(names.begin(), names.end(), "throttle_found"), 0);
            EXPECT_TRUE(lines.back()["throttled_levels"].empty());
        } else {
            EXPECT_FALSE(lost);
            EXPECT_EQ(lines.back()["throttled_levels"], json::array({"100%"}));
        }
        EXPECT_EQ(lines.back()["exit_status"], c.status);
        ExpectNothingLeftRunning(pids);
    }
}

TEST_F(KelvoCliE2e, WhatTheMachineDoesNotOfferIsABadArgument) {
    // The default machine's reason stops in the middle of the offered list and so checks only its
    // beginning. The dunmar one runs to the closing bracket and fixes the whole list, which has no
    // TDP%.
    struct Case {
        const char* profile;
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {"default",
         {"test", "--levels", "42%"},
         "--levels: no level 42% here (offered: TDP%,50%,55%,60%"},
        {"single-core", {"test", "--cores", "1"}, "--cores: 1 is not offered here"},
        {"single-core", {"test", "--cores", "dual"}, "--cores: dual is not offered here"},
        {"dunmar",
         {"test", "--levels", "TDP%"},
         "--levels: no level TDP% here (offered: 60%,65%,70%,75%,80%,85%,90%,95%,100%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ASSERT_EQ(Sim({"boot", "--profile", c.profile}).exit_code, 0);
        RunResult r = Cli(c.args);
        // Status 2 marks a bad argument, apart from 1 for a refused or aborted run and 3 for
        // throttling.
        EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, std::string("kelvo-cli: ") + c.reason)) << r.err;
        EXPECT_FALSE(Has(r.out, "Test Starts")) << r.out;
        ExpectNothingLeftRunning();
    }
    // Runs on the machine the last case booted. Just the option's name is looked for, so the
    // wording of the message is free to change.
    RunResult bad = Cli({"test", "--cores", "2"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_TRUE(Has(bad.err, "--cores")) << bad.err;
    RunResult help = Cli({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(Has(help.out, "Exit status:") && Has(help.out, "most cautious")) << help.out;
}

// Nobody is there to say Yes: an existing log is kept, and the run does not go on without it;
// with AppendLog set no question is asked and the run adds to it.
TEST_F(KelvoCliE2e, AnExistingLogIsKeptUnlessTheSettingsAppendToIt) {
    // The two values differ only in bit 0x2, which is AppendLog: 0x11 leaves it clear and 0x13
    // sets it.
    struct Case {
        const char* output_flags;
        int status;
        bool kept;
    } cases[] = {{"0x11", 1, true}, {"0x13", 0, false}};
    const auto log = machine_.dir() / "kept.csv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output_flags);
        ASSERT_TRUE(SetDword("OutputFlags", c.output_flags));
        // Opening the file truncates it, so the second case starts again from the single line. The
        // temporary stream is closed at the end of this statement, before the program opens the
        // log.
        std::ofstream(log) << "keep\r\n";
        // The refused run is given 30 s because it should end well before that; the appending run
        // really lasts its one second.
        RunResult r = Cli(
            {"monitor", "--poll", "100", "--duration", c.kept ? "30" : "1", "--log", log.string()});
        EXPECT_EQ(r.exit_code, c.status) << r.out;
        EXPECT_EQ(Has(r.err, "Log file already exists. / Overwrite? [Yes] [No] -> No"), c.kept)
            << r.err;
        EXPECT_EQ(Has(r.err, "kelvo-cli: --log: the log could not be opened"), c.kept) << r.err;
        auto rows = CrLfLines(log);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), "keep");
        // Both cases keep the first line; what tells them apart is whether rows were added after
        // it.
        EXPECT_EQ(rows.size() == 1, c.kept) << rows.size() << " rows";
        EXPECT_TRUE(Has(r.out, "** Monitor Stopped **")) << "closed in order: " << r.out;
        ExpectNothingLeftRunning();
    }
}

// --csv writes a new file only: one there already is kept (another run's rows), a folder is no
// file.
TEST_F(KelvoCliE2e, TheRowsToTheMillisecondGoToANewFileOnly) {
    const auto rows = machine_.dir() / "rows.csv";
    std::ofstream(rows) << "keep\n";
    RunResult r = Cli({"monitor", "--poll", "100", "--duration", "30", "--csv", rows.string()});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(r.err, "kelvo-cli: --csv: " + rows.string() +
                         " exists already; give the path of a new file\n");
    std::ifstream kept(rows, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep\n");
    EXPECT_TRUE(Has(r.out, "Polling Period:")) << "refused after the start-up: " << r.out;
    ExpectNothingLeftRunning();

    RunResult folder = Cli({"test", "--csv", machine_.dir().string()});
    EXPECT_EQ(folder.exit_code, 2);
    EXPECT_EQ(folder.err, "kelvo-cli: --csv: " + machine_.dir().string() +
                              " is a folder; give the path of the file to write\n");
}

// The rows of --csv under their header, each row's fields by column name; a row still being
// written is left out.
std::vector<std::map<std::string, std::string>> CsvRows(const std::filesystem::path& file) {
    auto lines = Lines(kelvo_test::slurp(file));
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    auto header = CsvFields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto fields = CsvFields(lines[i]);
        if (fields.size() != header.size()) continue;
        std::map<std::string, std::string> row;
        for (std::size_t f = 0; f < fields.size(); ++f) row[header[f]] = fields[f];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Processors loaded by hand under a monitor on the notebook whose fan failed: each row names
// what slowed each processor from the poll that read it until it idles again, and the JSON
// lines name the machine and its profile and the scripted change played meanwhile.
TEST_F(KelvoCliE2e, AMonitorsRowsNameWhatSlowedEachLoadedProcessorWhileItRuns) {
    ASSERT_EQ(Sim({"boot", "--profile", "failed-fan", "--acceleration", "20"}).exit_code, 0);
    const auto rows_file = machine_.dir() / "rows.csv";
    const auto out = machine_.dir() / "monitor.jsonl";
    auto cli = StartCli({"monitor", "--poll", "100", "--json", "--csv", rows_file.string()}, out);
    ASSERT_TRUE(cli->started());
    ASSERT_TRUE(WaitUntil([&] { return CsvRows(rows_file).size() >= 3; }));
    const auto change = machine_.dir() / "change.toml";
    std::ofstream(change) << "[[event]]\nat_s = 0\nambient_c = 31.5\n";
    ASSERT_EQ(Sim({"play", change.string()}).exit_code, 0);
    ASSERT_TRUE(WaitUntil([&] { return Has(kelvo_test::slurp(out), "\"event\":\"scenario\""); }));

    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_WORKLOAD)}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU1_WORKLOAD)}).exit_code, 0);
    // Both Thermal Monitors engaged, and a few polls of the throttled load.
    auto throttled_rows = [&] {
        std::size_t n = 0;
        for (const auto& r : CsvRows(rows_file))
            n += r.at("cpu0_thermal_monitor") == "1" && r.at("cpu1_thermal_monitor") == "1";
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return throttled_rows() >= 5; }));
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_WORKLOAD)}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU1_WORKLOAD)}).exit_code, 0);
    // Idle again, the Thermal Monitors let go, and a few polls more.
    ASSERT_TRUE(WaitUntil([&] {
        auto rows = CsvRows(rows_file);
        std::size_t idle = 0;
        for (const auto& r : rows)
            idle = r.at("cpu0_mhz") == "1000" && r.at("cpu1_mhz") == "1000" &&
                           r.at("cpu0_thermal_monitor") == "0" &&
                           r.at("cpu1_thermal_monitor") == "0"
                       ? idle + 1
                       : 0;
        return idle >= 4;
    }));
    cli->signal(SIGTERM);
    EXPECT_EQ(cli->wait(20000), 0);

    auto lines = ValidJsonLines(kelvo_test::slurp(out));
    std::vector<std::string> played;
    std::string stopped;  // when the first workload was stopped
    for (const auto& e : OfType(lines, "event")) {
        if (e["event"] == "monitor_started") {
            EXPECT_EQ(e["machine"], machine_.dir().filename().string());
            EXPECT_EQ(e["profile"], "failed-fan");
        }
        if (e["event"] == "scenario") played.push_back(e["what"]);
        if (e["event"] == "level_stopped" && stopped.empty()) stopped = e["datetime"];
    }
    EXPECT_EQ(played, std::vector<std::string>{"ambient 31.5 \u00B0C"}) << "told once";
    ASSERT_FALSE(stopped.empty());

    auto rows = CsvRows(rows_file);
    ASSERT_GE(rows.size(), 10u);
    for (const char* cpu : {"cpu0", "cpu1"}) {
        SCOPED_TRACE(cpu);
        const std::string mhz = std::string(cpu) + "_mhz",
                          tm = std::string(cpu) + "_thermal_monitor",
                          mechanism = std::string(cpu) + "_mechanism";
        bool loaded = false, engaged = false, idled = false;
        for (const auto& r : rows) {
            loaded = loaded || r.at(mhz) == "2000";
            engaged = engaged || r.at(tm) == "1";
            // The rows' times and the lines' dates are one clock with one offset: as text they
            // sort as the times do.
            bool running = r.at("time") < stopped;
            if (!loaded) {
                EXPECT_EQ(r.at(mechanism), "") << "idle before the load: " << r.at("time");
            } else if (engaged && running) {
                EXPECT_EQ(r.at(mechanism), "Thermal Monitor") << r.at("time");
            } else if (!running) {
                idled = idled || r.at(mechanism).empty();
                if (idled) {
                    EXPECT_EQ(r.at(mechanism), "") << "idle once stopped: " << r.at("time");
                }
            }
        }
        EXPECT_TRUE(engaged);
        EXPECT_EQ(rows.back().at(mechanism), "") << "the processor idles";
    }
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(cli->pid())});
}

TEST_F(KelvoCliE2e, ItDoesNotRunBesideTheWindow) {
    auto kelvo = StartKelvo();
    // The pane shows this text once the start-up is done, so the window surely holds the machine
    // before the command line tool tries.
    ASSERT_TRUE(WaitFor("Polling Period"));
    RunResult r = Cli({"info"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Has(r.err, "kelvo-cli: the tool already runs on this machine")) << r.err;
    EXPECT_EQ(r.out, "");
    // The window must have survived the other program's attempt and still exit normally. It has to
    // be closed before the last check, which expects no window to be listed.
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
}

// Scripts validate the lines with the schema as it is installed: Debian's python3-jsonschema
// resolves the schema's references against its $id, which must be an absolute one for that.
// The machine's profile plays scripted changes in the run: each is told once, in the order they
// played, before the sample of the poll that first saw it.
TEST_F(KelvoCliE2e, EveryLineOfATestRunValidatesWithDebiansJsonschema) {
    const std::string python = "/usr/bin/python3";
    if (kelvo_test::run_command(python + " -c 'import jsonschema'").exit_code != 0)
        GTEST_SKIP()
            << "Debian's python3-jsonschema is not installed (scripts/deps.sh installs it)";
    // The model's clock runs from the machine's first reading on: these play as the run goes.
    ASSERT_TRUE(BootProfile(std::string(kNotebookZones) +
                            "[[event]]\nat_s = 0.2\nambient_c = 30.0\n"
                            "[[event]]\nat_s = 0.3\nfan = \"failed\"\n"
                            "[[event]]\nat_s = 0.4\nvent_factor = 2.5\n"));
    RunResult r = Cli({"test", "--levels", "50%", "--cores", "0", "--duration", "1", "--poll",
                       "100", "--no-poll-for-changes", "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto parsed = kelvo_test::JsonLines(r.out);
    std::vector<std::string> played;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const json& l = parsed[i];
        if (l.value("event", "") == "test_started") {
            EXPECT_EQ(l["machine"], machine_.dir().filename().string());
            EXPECT_EQ(l["profile"], machine_.dir().filename().string() + "-profile");
        }
        if (l.value("event", "") != "scenario") continue;
        played.push_back(l["what"].get<std::string>() + " at " + l["model_s"].dump());
        // Results lines of another thread may come between; no other sample nor event does.
        std::size_t next = i + 1;
        while (next < parsed.size() && parsed[next].value("type", "") == "line") ++next;
        ASSERT_LT(next, parsed.size());
        EXPECT_TRUE(parsed[next].value("type", "") == "sample" ||
                    parsed[next].value("event", "") == "scenario")
            << "told with the poll that saw it: " << parsed[next].dump();
    }
    EXPECT_EQ(played, (std::vector<std::string>{"ambient 30 \u00B0C at 0.2", "fan failed at 0.3",
                                                "vent factor 2.5 at 0.4"}))
        << r.out;
    const auto lines = machine_.dir() / "run.jsonl";
    std::ofstream(lines) << r.out;
    const auto check = machine_.dir() / "validate.py";
    std::ofstream(check)
        << "import json, sys, jsonschema\n"
           "schema = json.load(open(sys.argv[1]))\n"
           "validator = jsonschema.validators.validator_for(schema)\n"
           "validator.check_schema(schema)\n"
           "lines = [json.loads(l) for l in open(sys.argv[2])]\n"
           "bad = [e.message for l in lines for e in validator(schema).iter_errors(l)]\n"
           "print(len(lines), 'lines', len(bad), 'invalid', bad[:3])\n"
           "sys.exit(1 if bad or not lines else 0)\n";
    RunResult valid = kelvo_test::run_command(python + " " + shell_quote(check.string()) + " " +
                                              shell_quote(KELVO_CLI_SCHEMA) + " " +
                                              shell_quote(lines.string()) + " 2>&1");
    EXPECT_EQ(valid.exit_code, 0) << valid.out << valid.err;
    EXPECT_TRUE(Has(valid.out, " lines 0 invalid")) << valid.out;
    ExpectNothingLeftRunning();
}

}  // namespace
