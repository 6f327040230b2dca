// Stopping always works: a worker's message box that is open when its run is stopped (by the
// button, File > Exit or the terminate signal) is closed, and nothing of the run follows; a
// start-up box open when a signal asks the program to end is closed with its most cautious
// answer, and the program ends in order.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e_fixture.h"

namespace {

using namespace kelvo_e2e;

enum class Way { StopButton, Exit, Terminate };

struct Case {
    const char* name;
    bool workload_test;  // else the monitor
    Way way;
};

class StopWithABoxOpen : public KelvoE2e, public ::testing::WithParamInterface<Case> {
protected:
    // Starts kelvo and brings its run to the box it raises from its worker thread.
    std::string OpenTheWorkersBox() {
        if (GetParam().workload_test) {
            // A cycling test of a second a level that cannot read a frequency: its box comes
            // back with every run.
            EXPECT_TRUE(SetDword("Flags", "0x00010010"));
            EXPECT_EQ(Sim({"force", "cpu", "0", "freq", "0"}).exit_code, 0);
        }
        kelvo_ = StartKelvo();
        if (!WaitFor("Polling Period")) return "";
        if (GetParam().workload_test) {
            EXPECT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
            EXPECT_EQ(Sim({"ui", "wait", Id(IDD_WORKLOAD_PREFS), Id(kIdOk), "OK"}).exit_code, 0);
            EXPECT_EQ(Sim({"ui", "check", Id(IDD_WORKLOAD_PREFS), Id(IDC_CYCLE_INFINITELY), "1"})
                          .exit_code,
                      0);
            EXPECT_EQ(Sim({"ui", "click", Id(IDD_WORKLOAD_PREFS), Id(kIdOk)}).exit_code, 0);
        } else {
            // The running monitor's next zone reading fails on the power policy.
            EXPECT_EQ(Sim({"fault", "power", "--level", "0", "--count", "1"}).exit_code, 0);
        }
        return WaitForBox();
    }
    bool NoBoxOpen() { return Sim({"ui", "box"}).exit_code != 0; }

    std::unique_ptr<Program> kelvo_;
};

TEST_P(StopWithABoxOpen, EndsTheRunAndClosesTheBox) {
    const Case& c = GetParam();
    std::string box = OpenTheWorkersBox();
    Program& kelvo = *kelvo_;
    ASSERT_NE(box.find(c.workload_test ? "Unable to read the processor frequency"
                                       : "Error: First CallNtPowerInformation() call failed."),
              std::string::npos)
        << box;
    switch (c.way) {
        case Way::StopButton: {
            ASSERT_EQ(Sim({"ui", "click", Id(IDD_MAIN), Id(IDC_START_STOP)}).exit_code, 0);
            const std::string idle = c.workload_test ? "&Start Test" : "&Start Monitor";
            EXPECT_TRUE(WaitUntil([&] { return Text(IDD_MAIN, IDC_START_STOP) == idle; }))
                << Text(IDD_MAIN, IDC_START_STOP);
            EXPECT_TRUE(WaitUntil([&] { return NoBoxOpen(); }));
            const std::string stopped =
                c.workload_test ? "** Test Stopped" : "** Monitor Stopped **";
            EXPECT_TRUE(WaitFor(stopped));
            // Nothing of the stopped run follows its stop lines.
            auto lines = PaneLines();
            auto last_stop = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) {
                return l.find(stopped) != std::string::npos;
            });
            ASSERT_NE(last_stop, lines.rend());
            for (auto it = lines.rbegin(); it != last_stop; ++it)
                EXPECT_NE(it->find("Stopped"), std::string::npos) << "after the stop: " << *it;
            EXPECT_EQ(ExitKelvo(kelvo), 0);
            break;
        }
        case Way::Exit:
            EXPECT_EQ(ExitKelvo(kelvo), 0);
            break;
        case Way::Terminate:
            kelvo.signal(SIGTERM);
            EXPECT_EQ(kelvo.wait(20000), 0);
            break;
    }
    ExpectNothingLeftRunning();
}

INSTANTIATE_TEST_SUITE_P(Runs, StopWithABoxOpen,
                         ::testing::Values(Case{"MonitorStop", false, Way::StopButton},
                                           Case{"MonitorExit", false, Way::Exit},
                                           Case{"MonitorTerminate", false, Way::Terminate},
                                           Case{"TestStop", true, Way::StopButton},
                                           Case{"TestExit", true, Way::Exit},
                                           Case{"TestTerminate", true, Way::Terminate}),
                         [](const auto& info) { return std::string(info.param.name); });

// A box of the start-up, the machine set up to raise it.
struct StartUpBox {
    const char* name;
    std::vector<std::string> set_up;  // a kelvo-sim command
    const char* text;                 // in the box and on standard error
};

struct SignalCase {
    StartUpBox box;
    int signal;
    const char* signal_name;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.box.name << " " << c.signal_name;
}

class SignalWithAStartUpBoxOpen : public KelvoE2e,
                                  public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalWithAStartUpBoxOpen, AnswersItsCautiousButtonAndEndsInOrder) {
    const SignalCase& c = GetParam();
    ASSERT_EQ(Sim(c.box.set_up).exit_code, 0);
    auto err = machine_.dir().parent_path() / (machine_.dir().filename().string() + "-err.txt");
    Program kelvo(KELVO_PATH,
                  {"KELVO_MACHINE=" + machine_.dir().string(), "QT_QPA_PLATFORM=offscreen"}, {}, {},
                  err.string());
    std::string box = WaitForBox();
    ASSERT_NE(box.find(c.box.text), std::string::npos) << box;
    kelvo.signal(c.signal);
    // The start-up was refused by its box, answered OK: the status of a refused start-up.
    EXPECT_EQ(kelvo.wait(20000), 1);
    std::ifstream in(err);
    std::string said((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(err);
    EXPECT_NE(said.find(c.box.text), std::string::npos) << said;
    EXPECT_NE(said.find("[OK] -> OK"), std::string::npos) << said;
    ExpectNothingLeftRunning({static_cast<std::uint32_t>(kelvo.pid())});
}

std::vector<SignalCase> SignalCases() {
    const StartUpBox boxes[] = {
        {"NotAdmin", {"boot", "--profile", "not-admin"}, "The administrator login is required"},
        {"Win98", {"boot", "--profile", "win98"}, "Error loading Zelka.dll"},
        {"FailingControlCode", {"fault", "ioctl", "0x222004"}, "Error accessing the kelvo driver"},
    };
    const std::pair<int, const char*> signals[] = {
        {SIGTERM, "Term"}, {SIGINT, "Int"}, {SIGHUP, "Hup"}};
    std::vector<SignalCase> cases;
    for (const auto& box : boxes)
        for (auto [signal, name] : signals) cases.push_back({box, signal, name});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Boxes, SignalWithAStartUpBoxOpen, ::testing::ValuesIn(SignalCases()),
                         [](const auto& info) {
                             return std::string(info.param.box.name) + info.param.signal_name;
                         });

}  // namespace
