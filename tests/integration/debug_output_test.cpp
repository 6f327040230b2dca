#include "platform/debug_output.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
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

// All hundred lines are written before the first is read, so they have to wait in the channel, and
// the short last wait shows that none came twice.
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
    EXPECT_FALSE(debug::listening());
    debug::output("nobody hears this");
    auto listener = debug::Listener::start();
    ASSERT_TRUE(listener);
    EXPECT_TRUE(debug::listening()) << "from its start on";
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
    // The child leaves by _exit so that it neither runs on into the test program nor destroys its
    // copies of the two listeners.
    if (child == 0) {
        debug::output("from the child");
        _exit(0);
    }
    int status = 0;
    // The writer has ended before anything is read, so its line and its process id must outlast
    // it.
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
    // Proves that the dead listener did leave its entry; otherwise the empty directory at the end
    // would say nothing.
    ASSERT_FALSE(fs::is_empty(dir));
    debug::output("anyone?");
    EXPECT_TRUE(fs::is_empty(dir));
}

// How the writing program handles SIGPIPE itself.
enum class Sigpipe { Default, Ignored, BlockedAndPending };

// Only a blocked signal can stay pending, so this is true just for a SIGPIPE that was raised while
// blocked and not yet taken.
bool SigpipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Writes a line to a listener of another process that has read it and ended without removing
// its FIFO (as `kelvo-sim trace` killed when its own reader goes away), then another line.
// 0 when the writer lives on with its handling of SIGPIPE as it was and the FIFO is gone.
int WriteOnceTheListenerWentAway(Sigpipe how, const fs::path& dir) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    if (how == Sigpipe::Ignored) signal(SIGPIPE, SIG_IGN);
    if (how == Sigpipe::BlockedAndPending) {
        // Blocked before it is raised, as the default action would end the process at once.
        pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
        raise(SIGPIPE);
    }
    // Taken after the setup above, so the comparison at the end sees only what the writer itself
    // changed.
    struct sigaction action_before {};
    sigaction(SIGPIPE, nullptr, &action_before);
    sigset_t mask_before;
    // With a null set the call changes nothing and only reports the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask_before);

    // Through this pipe the child tells that its listener is running; a line written earlier would
    // be lost.
    int ready[2];
    if (pipe(ready) != 0) return 10;
    pid_t child = fork();
    if (child == 0) {
        auto listener = debug::Listener::start();
        char c = 'r';
        if (!listener || write(ready[1], &c, 1) != 1) _exit(1);
        _exit(listener->next(kWait) ? 0 : 1);  // ends without cleaning up
    }
    char c = 0;
    if (child < 0 || read(ready[0], &c, 1) != 1) return 11;
    debug::output("heard");  // the writer holds the listener's FIFO open from here on
    int status = 0;
    // Once the child is reaped, the FIFO has no reader left, so the next line meets a broken pipe.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 12;

    debug::output("nobody reads this any more");
    struct sigaction action_after {};
    sigaction(SIGPIPE, nullptr, &action_after);
    sigset_t mask_after;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask_after);
    if (action_after.sa_handler != action_before.sa_handler) return 2;
    if (sigismember(&mask_after, SIGPIPE) != sigismember(&mask_before, SIGPIPE)) return 3;
    // A SIGPIPE caused by the write must be gone again, but one that the program already had
    // pending must still be there.
    if (SigpipePending() != (how == Sigpipe::BlockedAndPending))
        return 4;  // the program's own stays
    if (!fs::is_empty(dir)) return 5;
    return 0;
}

// Each case runs in a process of its own, since signal handling belongs to the whole process and
// would carry over to the next case. A writer killed by SIGPIPE has no exit code and fails the
// check. Codes 10 to 12 mean the setup failed, 2 to 5 name what the writer got wrong.
TEST(DebugOutputSignals, AListenerThatWentAwayRaisesNoSignalInTheWriter) {
    struct Case {
        Sigpipe how;
        const char* what;
    } cases[] = {
        {Sigpipe::Default, "a program that leaves SIGPIPE alone (kelvo)"},
        {Sigpipe::Ignored, "a program that ignores it to see its output closed (kelvo-cli)"},
        {Sigpipe::BlockedAndPending, "a program that blocks it and has one of its own pending"},
    };
    for (const auto& c : cases) {
        kelvo_test::TempMachine machine;  // nothing left over from the case before
        auto dir = platform::sim::debug_dir(machine.dir());
        EXPECT_EXIT(_exit(WriteOnceTheListenerWentAway(c.how, dir)), ::testing::ExitedWithCode(0),
                    "")
            << c.what;
    }
}

TEST_F(DebugOutput, MachinesDoNotHearEachOther) {
    auto listener = debug::Listener::start();
    ASSERT_TRUE(listener);
    {
        kelvo_test::TempMachine other;
        debug::output("on the other machine");
    }
    // Creating the other machine made it the selected one, so the fixture's machine is selected
    // again before its listener is asked.
    platform::sim::select_machine(machine_.dir());
    EXPECT_FALSE(listener->next(100));
}

}  // namespace
