// A full disk: every program starts and says why it cannot go on rather than dying of the
// mapped page that has no room, and a log that fills the disk stops logging, says so once and
// makes the run's status 1, whatever the test found.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_fixture.h"
#include "support/json_lines.h"
#include "support/small_disk.h"

namespace {

using namespace kelvo_e2e;
using kelvo_test::shell_quote;
using kelvo_test::slurp;

const std::string kNoRoom = "No space left on device";

std::size_t Count(const std::string& text, const std::string& wanted) {
    std::size_t n = 0;
    for (auto at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) ++n;
    return n;
}

// The machine lies on a small disk of its own, mounted over the test's machine folder.
class FullDiskE2e : public KelvoE2e {
protected:
    void SetUp() override {
        if (!disk_.mounted()) GTEST_SKIP() << disk_.refusal();
        ASSERT_EQ(Sim({"boot"}).exit_code, 0);
    }
    // A file of the test beside the small disk, where a program's output still has room.
    std::filesystem::path Aside(const std::string& name) {
        auto file =
            machine_.dir().parent_path() / (machine_.dir().filename().string() + "-" + name);
        asides_.push_back(file);
        return file;
    }
    void TearDown() override {
        for (const auto& file : asides_) std::filesystem::remove(file);
    }
    std::vector<std::string> OnTheMachine() {
        return {"KELVO_MACHINE=" + machine_.dir().string(), "LC_ALL=C.UTF-8",
                "QT_QPA_PLATFORM=offscreen"};
    }

    kelvo_test::SmallDisk disk_{machine_.dir(), "16m"};
    std::vector<std::filesystem::path> asides_;
};

TEST_F(FullDiskE2e, EveryProgramStartsOnAFullDiskAndSaysWhyItCannotGoOn) {
    ASSERT_TRUE(disk_.fill());

    RunResult cli =
        kelvo_test::run_command("env KELVO_MACHINE=" + shell_quote(machine_.dir().string()) +
                                " LC_ALL=C.UTF-8 " + shell_quote(KELVO_CLI_PATH) + " info");
    EXPECT_EQ(cli.exit_code, 1) << cli.err;
    EXPECT_NE(cli.err.find("Failed to setup the driver"), std::string::npos) << cli.err;
    EXPECT_NE(cli.err.find("kelvo-cli: the driver's service cannot be registered: " + kNoRoom),
              std::string::npos)
        << cli.err;

    auto kelvo_err = Aside("kelvo.err");
    {
        Program kelvo(KELVO_PATH, OnTheMachine(), {}, {}, kelvo_err.string());
        std::string box = WaitForBox();
        EXPECT_NE(box.find("Failed to setup the driver"), std::string::npos) << box;
        EXPECT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
        EXPECT_EQ(kelvo.wait(20000), 1);
    }
    std::string said = slurp(kelvo_err);
    EXPECT_NE(said.find("kelvo: the driver's service cannot be registered: " + kNoRoom),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("kelvo: no room for " + machine_.dir().string()), std::string::npos)
        << said;

    RunResult trace = Sim({"trace", "--seconds", "1"});
    EXPECT_EQ(trace.exit_code, 0) << trace.err;
    EXPECT_NE(trace.err.find("kelvo-sim: no room for " + machine_.dir().string()),
              std::string::npos)
        << trace.err;

    {
        Program workload(WORKLOAD_PATH, OnTheMachine(), {"50", "0"});
        EXPECT_TRUE(WaitUntil([&] {
            return WorkloadPid(Sim({"status"}).out, 0) ==
                   static_cast<std::uint32_t>(workload.pid());
        })) << Sim({"status"}).out;
        workload.signal(SIGTERM);
        workload.wait(20000);
    }

    RunResult boot =
        kelvo_test::run_kelvo_sim(KELVO_SIM_PATH, {"boot"}, machine_.dir() / "another");
    EXPECT_NE(boot.exit_code, 0);
    EXPECT_NE(boot.err.find(kNoRoom), std::string::npos) << boot.err;
    ExpectNothingLeftRunning();
}

// The disk fills in the middle of a logged test, which then throttles: the rows already
// written stay whole, the failure is said once, logging stops as Stop Logging stops it, the
// test goes on to its summary, and the status is 1 rather than the throttle's 3.
TEST_F(FullDiskE2e, ALogThatFillsTheDiskStopsLoggingAndMakesTheStatusOne) {
    const auto log = machine_.dir() / "run.csv";
    auto out = Aside("cli.out"), err = Aside("cli.err");
    Program cli(KELVO_CLI_PATH, OnTheMachine(),
                {"test", "--levels", "50%", "--cores", "0", "--duration", "60", "--poll", "100",
                 "--poll-for-changes", "--log", log.string(), "--json"},
                out.string(), err.string());
    ASSERT_TRUE(WaitUntil([&] { return CrLfLines(log).size() >= 4; })) << slurp(err);
    ASSERT_TRUE(disk_.fill());
    ASSERT_TRUE(WaitUntil([&] { return Count(slurp(err), "Log file write failed") > 0; }))
        << slurp(err);
    // The rest of the test runs on: a frequency that drops is its throttle.
    ASSERT_EQ(Sim({"force", "cpu", "0", "freq", "1000"}).exit_code, 0);
    EXPECT_EQ(cli.wait(60000), 1);

    std::string errors = slurp(err);
    EXPECT_EQ(Count(errors, "kelvo-cli: Log file write failed: " + kNoRoom + "\n"), 1u) << errors;
    auto lines = kelvo_test::JsonLines(slurp(out));
    std::string texts;
    bool throttled = false;
    for (const auto& l : lines) {
        if (l.value("type", "") == "line") texts += l["text"].get<std::string>() + "\n";
        throttled = throttled || l.value("event", "") == "throttle_found";
    }
    EXPECT_EQ(Count(texts, "Log file write failed: " + kNoRoom + "\n"), 1u) << texts;
    EXPECT_EQ(Count(texts, "Closing Log\n"), 1u) << texts;
    EXPECT_LT(texts.find("Log file write failed"), texts.find("Closing Log")) << texts;
    EXPECT_NE(texts.find("Test Results:"), std::string::npos) << texts;
    EXPECT_TRUE(throttled) << texts;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["exit_status"], 1);
    auto rows = CrLfLines(log);
    EXPECT_GE(rows.size(), 4u);
    for (const auto& row : rows) EXPECT_EQ(row.find("<no line end>"), std::string::npos) << row;
    EXPECT_EQ(Sim({"force", "clear"}).exit_code, 0);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(cli.pid())});
}

// kelvo-cli's own rows to the millisecond stop as the log's do: said once, the rows there whole,
// the status 1; a picture that finds no room is not left half-written.
TEST_F(FullDiskE2e, RowsToTheMillisecondAndPicturesThatFillTheDiskSaySo) {
    const auto rows = machine_.dir() / "rows.csv";
    auto out = Aside("cli.out"), err = Aside("cli.err");
    Program cli(KELVO_CLI_PATH, OnTheMachine(),
                {"monitor", "--poll", "100", "--duration", "6", "--csv", rows.string()},
                out.string(), err.string());
    ASSERT_TRUE(WaitUntil([&] { return Lines(slurp(rows)).size() >= 4; })) << slurp(err);
    ASSERT_TRUE(disk_.fill());
    ASSERT_TRUE(WaitUntil([&] { return Count(slurp(err), "--csv: write failed") > 0; }))
        << slurp(err);
    EXPECT_EQ(cli.wait(60000), 1);
    EXPECT_EQ(Count(slurp(err), "kelvo-cli: --csv: write failed: " + kNoRoom + "\n"), 1u)
        << slurp(err);
    std::string text = slurp(rows);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last row is whole";
    auto lines = Lines(text);
    for (const auto& line : lines)
        EXPECT_EQ(CsvFields(line).size(), CsvFields(lines[0]).size()) << line;
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(cli.pid())});

    // A picture of those rows, onto the disk filled again (the run's end freed some of it).
    ASSERT_TRUE(disk_.fill());
    const auto picture = machine_.dir() / "rows.png";
    RunResult plot = kelvo_test::run_command("env LC_ALL=C.UTF-8 " + shell_quote(KELVO_CLI_PATH) +
                                             " plot " + shell_quote(rows.string()) + " -o " +
                                             shell_quote(picture.string()));
    EXPECT_EQ(plot.exit_code, 1);
    EXPECT_EQ(plot.err,
              "kelvo-cli: plot: " + picture.string() + " cannot be written: " + kNoRoom + "\n");
    EXPECT_FALSE(std::filesystem::exists(picture));
}

// In the window the button shows logging stopped, and the monitor goes on.
TEST_F(FullDiskE2e, TheWindowsLoggingStopsWhenTheDiskFills) {
    const auto log = machine_.dir() / "monitor.csv";
    ASSERT_TRUE(SetText("LogFile", log.string()));
    ASSERT_TRUE(SetDword("PollPeriod", "50"));
    auto err = Aside("kelvo.err");
    Program kelvo(KELVO_PATH, OnTheMachine(), {}, {}, err.string());
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_LOGGING)}).exit_code, 0);
    ASSERT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_START_LOGGING) == "Stop &Logging"; }));
    ASSERT_TRUE(WaitUntil([&] { return CrLfLines(log).size() >= 4; }));
    ASSERT_TRUE(disk_.fill());
    EXPECT_TRUE(WaitFor("Log file write failed: " + kNoRoom));
    EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_START_LOGGING) == "Start &Logging"; }))
        << Text(IDD_MAIN, IDC_START_LOGGING);
    EXPECT_TRUE(WaitFor("Closing Log"));
    std::size_t rows = CrLfLines(log).size();
    std::string pane;
    for (const auto& line : PaneLines()) pane += line + "\n";
    EXPECT_EQ(Count(pane, "Log file write failed"), 1u) << pane;
    EXPECT_EQ(Count(pane, "Closing Log"), 1u) << pane;
    EXPECT_EQ(ExitKelvo(kelvo), 0);
    EXPECT_EQ(CrLfLines(log).size(), rows) << "a row after logging stopped";
    EXPECT_EQ(Count(slurp(err), "kelvo: Log file write failed: " + kNoRoom + "\n"), 1u)
        << slurp(err);
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo.pid())});
}

}  // namespace
