// The machine under running programs: the README's tour booting a profile while the window is
// open, and the lab script powering the machine off under a workload test. Neither sees its
// machine swapped: the boot and the power-off refuse, naming them, and --force ends them in
// order first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/sim/machine_holders.h"

namespace {

using namespace kelvo_e2e;

bool Has(const std::string& text, const std::string& wanted) {
    return text.find(wanted) != std::string::npos;
}

class MachineHoldersE2e : public KelvoE2e {
protected:
    RunResult Cli(const std::vector<std::string>& args) {
        auto all = args;
        all.insert(all.end(), {"--machine", machine_.dir().string()});
        std::string command = kelvo_test::shell_quote(KELVO_CLI_PATH);
        for (const auto& a : all) command += " " + kelvo_test::shell_quote(a);
        return kelvo_test::run_command(command);
    }
    // The process id of the holder running `program`, 0 while there is none.
    std::uint32_t Holder(const std::string& program) {
        for (const auto& h : platform::sim::machine_holders(machine_.dir()))
            if (h.program == program) return h.pid;
        return 0;
    }
    static std::string Named(const std::string& program, std::uint32_t pid) {
        return program + " (process " + std::to_string(pid) + ")";
    }
};

TEST_F(MachineHoldersE2e, ABootUnderTheWindowIsRefusedAndForceClosesTheWindowInOrder) {
    auto kelvo = StartKelvo();
    ASSERT_TRUE(WaitFor("Polling Period"));
    auto pid = static_cast<std::uint32_t>(kelvo->pid());
    ASSERT_EQ(Holder("kelvo"), pid);
    RunResult refused = Sim({"boot", "--profile", "hot-room"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(Has(refused.err, "cannot boot: programs use the machine in " +
                                     machine_.dir().string() + ": " + Named("kelvo", pid)))
        << refused.err;
    EXPECT_TRUE(Has(Sim({"status"}).out, "profile: default"));
    RunResult second = Cli({"test", "--duration", "1"});
    EXPECT_EQ(second.exit_code, 1) << "the one-instance guard still stands";
    EXPECT_TRUE(Has(second.err, "already runs on this machine")) << second.err;

    RunResult forced = Sim({"boot", "--force", "--profile", "hot-room"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(kelvo->wait(20000), 0) << "the window ended as its Exit ends it";
    EXPECT_TRUE(Has(Sim({"status"}).out, "profile: hot-room"));
    ExpectNothingLeftRunning({pid});
}

// Under a running workload test: its workloads hold the machine too; --force ends the test,
// which ends its workloads itself, and no throttle is reported.
TEST_F(MachineHoldersE2e, APowerOffUnderATestIsRefusedAndForceEndsTheTestAndItsWorkloads) {
    auto out = machine_.dir() / "test.out";
    Program test(KELVO_CLI_PATH, {},
                 {"test", "--duration", "600", "--json", "--machine", machine_.dir().string()},
                 out.string(), "/dev/null");
    std::uint32_t workload = 0;
    ASSERT_TRUE(WaitUntil([&] { return (workload = Holder("ObrinBurnixVer1p0.exe")) != 0; }));
    auto cli = static_cast<std::uint32_t>(test.pid());
    for (const auto& args : {std::vector<std::string>{"off"},
                             std::vector<std::string>{"boot", "--profile", "hot-room"}}) {
        RunResult refused = Sim(args);
        EXPECT_EQ(refused.exit_code, 1) << args[0];
        EXPECT_TRUE(Has(refused.err, Named("kelvo-cli", cli))) << refused.err;
        EXPECT_TRUE(Has(refused.err, Named("ObrinBurnixVer1p0.exe", workload))) << refused.err;
    }
    EXPECT_FALSE(test.wait(0)) << "the test goes on";

    RunResult forced = Sim({"off", "--force"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    auto status = test.wait(20000);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 3) << "no throttle was found: " << kelvo_test::slurp(out);
    EXPECT_FALSE(Has(kelvo_test::slurp(out), "throttle_found")) << kelvo_test::slurp(out);
    EXPECT_TRUE(Has(Sim({"status"}).out, "power: off"));
    EXPECT_EQ(RunningStartTime(workload), 0u) << "the workload ended with its test";
}

}  // namespace
