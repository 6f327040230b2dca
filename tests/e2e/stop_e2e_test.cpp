// Stopping always works: a worker's message box that is open when its run is stopped (by the
// button, File > Exit or the terminate signal) is closed, and nothing of the run follows.
#include <gtest/gtest.h>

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
            EXPECT_EQ(Sim({"ui", "click", "102", "1005"}).exit_code, 0);
            EXPECT_EQ(Sim({"ui", "wait", "134", "1", "OK"}).exit_code, 0);
            EXPECT_EQ(Sim({"ui", "check", "134", "1080", "1"}).exit_code, 0);  // Cycle infinitely
            EXPECT_EQ(Sim({"ui", "click", "134", "1"}).exit_code, 0);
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
            ASSERT_EQ(Sim({"ui", "click", "102", "1005"}).exit_code, 0);
            const std::string idle = c.workload_test ? "&Start Test" : "&Start Monitor";
            EXPECT_TRUE(WaitUntil([&] { return Text("102", 1005) == idle; })) << Text("102", 1005);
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

}  // namespace
