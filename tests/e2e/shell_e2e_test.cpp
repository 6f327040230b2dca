// The real kelvo on a fresh machine, driven from outside through kelvo-sim as a user's script
// would: its start-up, a second instance, refusal, and every way of ending it.
#include <fcntl.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <set>

#include "e2e_fixture.h"
#include "platform/debug_output.h"
#include "platform/sim/lpt_capture.h"
#include "platform/ui/remote.h"
#include "support/fifo_reader.h"

namespace {

using namespace kelvo_e2e;
using kelvo_test::shell_quote;

TEST_F(KelvoE2e, StartsWithItsLinesAndEndsByExitLeavingNoService) {
    auto kelvo = StartKelvo();
    ASSERT_TRUE(kelvo->started());
    ASSERT_TRUE(WaitFor("Polling Period: 2000 mSec."));
    auto items = Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)});
    EXPECT_NE(items.out.find("Workload library returns Context: 0x1"), std::string::npos)
        << items.out;
    EXPECT_EQ(Sim({"ui", "text", Id(IDD_MAIN), Id(IDC_PROCESSOR_NAME)}).out, "Savrin M\n");
    EXPECT_NE(Windows().find("Orvan\u00AE Kelvo"), std::string::npos);
    platform::sim::select_machine(machine_.dir());
    EXPECT_TRUE(platform::services::query_service("kelvo")->running);
    ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(ID_FILE_EXIT)}).exit_code, 0);
    EXPECT_EQ(kelvo->wait(20000), 0);
    EXPECT_EQ(Windows(), "");
    ExpectNoServiceLeft();
}

TEST_F(KelvoE2e, ASecondInstanceRestoresTheFirstAndEndsWithoutAWindow) {
    auto first = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period"));
    ASSERT_EQ(Sim({"ui", "minimize", Id(IDD_MAIN)}).exit_code, 0);
    WaitUntil([&] {
        return Sim({"ui", "state", Id(IDD_MAIN)}).out.find("minimized: 1") != std::string::npos;
    });
    auto second = StartKelvo();
    EXPECT_EQ(second->wait(20000), 0);
    std::string state;
    WaitUntil([&] {
        return (state = Sim({"ui", "state", Id(IDD_MAIN)}).out).find("minimized: 0") !=
               std::string::npos;
    });
    EXPECT_NE(state.find("minimized: 0"), std::string::npos) << state;
    EXPECT_NE(state.find("title: Orvan\u00AE Kelvo"), std::string::npos) << state;
    auto windows = Windows();
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
    Sim({"ui", "command", Id(IDD_MAIN), Id(ID_FILE_EXIT)});
    EXPECT_EQ(first->wait(20000), 0);
}

TEST_F(KelvoE2e, TheTerminateSignalClosesItInOrder) {
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period"));
    // An exit status of 0 needs SIGTERM to be turned into an ordinary close: under the signal's
    // default action the process would die by the signal and leave its service behind.
    kelvo->signal(SIGTERM);
    EXPECT_EQ(kelvo->wait(20000), 0);
    ExpectNoServiceLeft();
}

// Kelvo must keep tracing after one of its listeners has lost its output. The test holds a second
// listener in its own process, lets the tracer deliver a line, takes its reader away, and then
// counts what kelvo still sends.
TEST_F(KelvoE2e, ATracerWhoseReaderGoesAwayLeavesKelvoToEndInOrder) {
    ASSERT_TRUE(SetDword("OutputFlags", "0x113"));  // kelvo traces every poll
    ASSERT_TRUE(SetDword("PollPeriod", "200"));
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 200 mSec."));
    platform::sim::select_machine(machine_.dir());
    auto listener = platform::debug::Listener::start();  // stays when the tracer has gone
    ASSERT_TRUE(listener);
    kelvo_test::FifoReader reader(machine_.dir() / "trace.out");  // `kelvo-sim trace | head -1`
    // The tracer writes to a FIFO, where a write with no reader left raises SIGPIPE, which by
    // default kills the writer. The exit status of 0 expected below therefore needs the tracer to
    // deal with the lost reader itself.
    Program trace(KELVO_SIM_PATH, {}, {"trace", "--machine", machine_.dir().string()},
                  reader.path().string());
    ASSERT_TRUE(trace.started());
    EXPECT_NE(reader.first_line(), "");
    reader.go_away();
    EXPECT_EQ(trace.wait(10000), 0) << "kelvo-sim ended by a signal, or not at all";
    // Empties the listener of what queued up while the tracer ran, because such old lines would
    // count as heard even if kelvo had stopped tracing.
    while (listener->next(0)) {
    }
    int heard = 0;  // from kelvo, since the tracer went
    // Lines from other processes are passed over without counting. A wait that runs out ends the
    // loop early, and the count below then reports the failure.
    while (heard < 3) {
        auto line = listener->next(10000);
        if (!line) break;
        if (line->pid == static_cast<std::uint32_t>(kelvo->pid())) ++heard;
    }
    EXPECT_EQ(heard, 3) << "kelvo stopped tracing";
    EXPECT_EQ(ExitKelvo(*kelvo), 0);
    ExpectNothingLeftRunning();
}

TEST_F(KelvoE2e, AUserWithoutAdministratorRightsIsRefusedWithExitStatusOne) {
    ASSERT_EQ(Sim({"boot", "--profile", "not-admin"}).exit_code, 0);
    auto kelvo = StartKelvo();
    std::string box = WaitForBox();
    EXPECT_NE(box.find("The administrator login is required to run the tool."), std::string::npos)
        << box;
    EXPECT_NE(box.find("kelvo"), std::string::npos);
    EXPECT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    EXPECT_EQ(kelvo->wait(20000), 1);
    ExpectNoServiceLeft();
}

TEST_F(KelvoE2e, AWorkloadStartedByHandEndsWithKelvoHoweverItEnds) {
    for (int way : {SIGKILL, SIGTERM}) {
        auto kelvo = StartKelvo();
        ASSERT_TRUE(WaitFor("Polling Period"));
        ASSERT_EQ(Sim({"ui", "select", Id(IDD_MAIN), Id(IDC_CPU0_LEVEL), "100%"}).exit_code, 0);
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_CPU0_WORKLOAD)}).exit_code, 0);
        ASSERT_TRUE(WaitFor("** Workload Started (Processor 0) **"));
        std::uint32_t pid = 0;
        WaitUntil([&] { return (pid = WorkloadPid(Sim({"status"}).out, 0)) != 0; });
        ASSERT_NE(pid, 0u);
        EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0);
        kelvo->signal(way);
        kelvo->wait(20000);
        bool gone = WaitUntil([&] { return kill(static_cast<pid_t>(pid), 0) != 0; });
        EXPECT_TRUE(gone) << "the workload outlived kelvo (signal " << way << ")";
        if (way == SIGTERM) ExpectNoServiceLeft();
    }
}

TEST_F(KelvoE2e, ADualCoreWorkloadTestStopsAtTheLevelWhereTheProcessorsProtectThemselves) {
    // A notebook whose cooling barely copes even at idle, its model twenty times faster than the
    // clock.
    auto profile =
        machine_.dir().parent_path() / (machine_.dir().filename().string() + "-hot.toml");
    {
        std::ofstream(profile)
            << "[processor]\ncount = 2\nbrand = \"Orvan(R) Obrin(TM) Duo CPU K2000 @ 2.00GHz\"\n"
               "[thermal]\nambient_c = 35.0\nr_c_per_w = 30.0\nc_j_per_c = 0.5\nacceleration = 20.0\n"
               "sink_c_per_w = 0.0\ndynamic_w = 14.0\n";
    }
    ASSERT_EQ(Sim({"boot", "--profile", profile.string()}).exit_code, 0);
    std::filesystem::remove(profile);
    const std::string key = "HKCU\\Software\\Orvan\\Kelvo";
    ASSERT_EQ(Sim({"reg", "add", key, "Flags", "REG_DWORD", "0x00030000"}).exit_code,
              0);  // test mode, 3 s a level
    ASSERT_EQ(Sim({"reg", "add", key, "PollPeriod", "REG_DWORD", "100"}).exit_code, 0);
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period: 100 mSec."));
    EXPECT_EQ(Sim({"ui", "text", Id(IDD_MAIN), Id(IDC_START_STOP)}).out, "&Start Test\n");
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
    // The preferences are open
    ASSERT_EQ(Sim({"ui", "wait", Id(IDD_WORKLOAD_PREFS), Id(kIdOk), "OK"}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(IDC_CLEAR_ALL)}).exit_code, 0);
    for (int row = 0; row < 3; ++row)  // the Dual Core column from the first level
        ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(LevelBox(row, 2))}).exit_code, 0);
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdOk)}).exit_code, 0);
    ASSERT_TRUE(WaitFor("** Test Ends **"));
    ASSERT_TRUE(WaitFor("** Test Stopped (Processor 1) **"));
    auto lines = Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out;
    EXPECT_NE(lines.find("Workload power level: TDP%"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Thermal Monitor detected for processor"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Workload level: TDP%"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Workload power level: 50%"), std::string::npos)
        << "it stopped at the first level";
    EXPECT_EQ(Sim({"ui", "text", Id(IDD_MAIN), Id(IDC_START_STOP)}).out, "&Start Test\n");
    Sim({"ui", "command", Id(IDD_MAIN), Id(ID_FILE_EXIT)});
    EXPECT_EQ(kelvo->wait(20000), 0);
    ExpectNoServiceLeft();
}

TEST_F(KelvoE2e, TheLogTheResultsAndTheDataLoggerAgreeAndAKillTearsNoRow) {
    const auto log = machine_.dir() / "monitor.csv";
    const std::string key = "HKCU\\Software\\Orvan\\Kelvo";
    ASSERT_EQ(Sim({"reg", "add", key, "LogFile", "REG_SZ", log.string()}).exit_code, 0);
    ASSERT_EQ(Sim({"reg", "add", key, "PollPeriod", "REG_DWORD", "50"}).exit_code, 0);
    ASSERT_EQ(Sim({"reg", "add", key, "OutputFlags", "REG_DWORD", "0x33"}).exit_code,
              0);  // and the parallel port
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("** Monitor Started **"));
    ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_LOGGING)}).exit_code, 0);
    ASSERT_TRUE(WaitFor("Logging to file:"));
    // The caption changes just after the pane's line.
    EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_START_LOGGING) == "Stop &Logging"; }))
        << Text(IDD_MAIN, IDC_START_LOGGING);
    WaitUntil([&] { return CrLfLines(log).size() >= 12; });
    auto pane = Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out;
    kelvo->signal(SIGKILL);
    kelvo->wait(20000);

    auto lines = CrLfLines(log);
    ASSERT_GE(lines.size(), 12u);
    auto header = CsvFields(lines[0]);
    ASSERT_EQ(header.size(), 18u) << lines[0];  // two zones on the default notebook
    std::set<int> logged_zone_degrees;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto row = CsvFields(lines[i]);
        ASSERT_EQ(row.size(), header.size()) << "row " << i << ": " << lines[i];
        logged_zone_degrees.insert(std::stoi(row[6]));
    }
    // The selected zone (the first) went to the data logger each poll, as the log shows it.
    platform::sim::select_machine(machine_.dir());
    std::set<int> sent;
    for (const auto& b : platform::sim::lpt_capture()) {
        EXPECT_EQ(b.port, 0x378u);
        sent.insert(b.value);
    }
    ASSERT_FALSE(sent.empty()) << Sim({"lpt"}).out;
    for (int degrees : sent)
        EXPECT_TRUE(logged_zone_degrees.count(degrees)) << degrees << " sent but never logged";
    EXPECT_NE(pane.find("TMP[ " + std::to_string(*logged_zone_degrees.begin())), std::string::npos)
        << pane;
}

TEST_F(KelvoE2e, AFailingDriverVersionEndsTheStartUpWithItsMessage) {
    ASSERT_EQ(Sim({"fault", "ioctl", "0x222004"}).exit_code, 0);
    auto kelvo = StartKelvo();
    std::string box = WaitForBox();
    EXPECT_NE(box.find("Error accessing the kelvo driver"), std::string::npos) << box;
    EXPECT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    EXPECT_EQ(kelvo->wait(20000), 1);
    ExpectNoServiceLeft();
}

TEST_F(KelvoE2e, ADriverThatCannotBeSetUpSaysSoBeforeTheProgramEnds) {
    // A service left behind by an earlier run whose image is gone: the set-up's quit comes
    // before its box, which must still be seen and answered.
    platform::sim::select_machine(machine_.dir());
    // A result of 0 means the service was created. It carries kelvo's own service name, so the
    // start-up meets it, and its image path leads nowhere.
    ASSERT_EQ(
        platform::services::create_service(
            {"kelvo", "kelvo", platform::services::kKernelDriver, platform::services::kDemandStart,
             platform::services::kErrorNormal, "C:\\gone\\kelvo.sys", ""}),
        0u);
    auto kelvo = StartKelvo();
    std::string box = WaitForBox();
    EXPECT_NE(box.find("Failed to setup the driver"), std::string::npos) << box;
    EXPECT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    EXPECT_EQ(kelvo->wait(20000), 1);
    // The leftover service has the same name, so it too must be gone, not just one that this run
    // made.
    ExpectNoServiceLeft();
}

TEST_F(KelvoE2e, AnUnsupportedProcessorIsRefusedAndTheDriverRemoved) {
    ASSERT_EQ(Sim({"boot", "--profile", "model13"}).exit_code, 0);
    auto kelvo = StartKelvo();
    std::string box = WaitForBox();
    EXPECT_NE(box.find("Invalid Processor"), std::string::npos) << box;
    EXPECT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
    EXPECT_EQ(kelvo->wait(20000), 1);
    ExpectNoServiceLeft();
}

// Below Windows 2000, and the server classes, the tool refuses to run once it has looked at the
// system; the box's text travels to `ui` with its own line ends.
TEST_F(KelvoE2e, ARefusedOperatingSystemEndsTheStartUpWithExitStatusOne) {
    for (const char* profile : {"nt4", "server-2003"}) {
        SCOPED_TRACE(profile);
        ASSERT_EQ(Sim({"boot", "--profile", profile}).exit_code, 0);
        auto kelvo = StartKelvo();
        std::string box = WaitForBox();
        EXPECT_EQ(box, "Orvan\u00AE Kelvo\nInvalid Operating System\n\nTerminating Tool.\n[OK]\n");
        platform::sim::select_machine(machine_.dir());
        std::string text;
        // Asks the processes that serve the ui protocol for their boxes and takes the text, at
        // index 2, of the first row; a process without boxes, or one that fails to answer, is
        // skipped. Unlike the output above, this text still has its carriage returns.
        for (auto pid : platform::ui::protocol::serving_processes())
            if (auto boxes = platform::ui::protocol::call(pid, {"boxes"});
                boxes && boxes->ok && !boxes->rows.empty())
                text = boxes->rows.front().at(2);
        EXPECT_EQ(text, "Invalid Operating System\r\n\r\nTerminating Tool.");
        EXPECT_EQ(Sim({"ui", "box", "--answer", "OK"}).exit_code, 0);
        EXPECT_EQ(kelvo->wait(20000), 1);
        ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo->pid())});
    }
}

}  // namespace
