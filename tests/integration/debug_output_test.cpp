#include "platform/debug_output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sim/machine.h"
#include "support/temp_machine.h"

namespace {

namespace debug = platform::debug;
namespace fs = std::filesystem;
using kelvo_test::MachineTest;
constexpr std::uint32_t kWait = 5000;  // a bound for waiting only

using DebugOutput = MachineTest;

TEST_F(DebugOutput, AListenerReceivesEveryLineInOrder) {
    auto listener = debug::Listener::start();
    ASSERT_TRUE(listener);
    for (int i = 0; i < 100; ++i) debug::output("kelvo.exe: line " + std::to_string(i) + "\r\n");
    for (int i = 0; i < 100; ++i) {
        auto line = listener->next(kWait);
        ASSERT_TRUE(line) << i;
        EXPECT_EQ(line->text, "kelvo.exe: line " + std::to_string(i) + "\r\n");
        EXPECT_EQ(line->pid, static_cast<std::uint32_t>(getpid()));
    }
    EXPECT_FALSE(listener->next(50));
}

TEST_F(DebugOutput, LinesWrittenWhileNobodyListensAreLost) {
    debug::output("nobody hears this");
    auto listener = debug::Listener::start();
    ASSERT_TRUE(listener);
    debug::output("heard");
    auto line = listener->next(kWait);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "heard");
}

TEST_F(DebugOutput, EveryListenerGetsTheLinesOfEveryProcess) {
    auto a = debug::Listener::start();
    auto b = debug::Listener::start();
    ASSERT_TRUE(a && b);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        debug::output("from the child");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    for (auto* l : {a.get(), b.get()}) {
        auto line = l->next(kWait);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, "from the child");
        EXPECT_EQ(line->pid, static_cast<std::uint32_t>(child));
    }
}

TEST_F(DebugOutput, AListenerThatDiedIsForgotten) {
    auto dir = platform::sim::debug_dir(machine_.dir());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto listener = debug::Listener::start();
        _exit(listener ? 0 : 1);  // dies without cleaning up
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(fs::is_empty(dir));
    debug::output("anyone?");
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(DebugOutput, MachinesDoNotHearEachOther) {
    auto listener = debug::Listener::start();
    ASSERT_TRUE(listener);
    {
        kelvo_test::TempMachine other;
        debug::output("on the other machine");
    }
    platform::sim::select_machine(machine_.dir());
    EXPECT_FALSE(listener->next(100));
}

}  // namespace
