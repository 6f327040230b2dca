// Named events, mutexes and sections across threads and processes of one simulated machine.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/mutexes.h"
#include "platform/sections.h"
#include "platform/sim/machine.h"
#include "support/temp_machine.h"

namespace platform {
// Readable results in failure messages.
static void PrintTo(WaitResult result, std::ostream* out) {
    // gtest finds PrintTo through the namespace of its argument, which is why it stands in
    // platform. The switch has no default, so a compiler can warn about a new enumerator; a value
    // outside the enum falls through to the numeric form below.
    switch (result) {
        case WaitResult::Signaled:
            *out << "Signaled";
            return;
        case WaitResult::Abandoned:
            *out << "Abandoned";
            return;
        case WaitResult::Timeout:
            *out << "Timeout";
            return;
        case WaitResult::Failed:
            *out << "Failed";
            return;
    }
    *out << "WaitResult(" << static_cast<int>(result) << ")";
}
}  // namespace platform

namespace {

namespace fs = std::filesystem;
using platform::WaitResult;

// A bound on waits that must succeed, so that a broken object fails a test instead of hanging.
constexpr std::uint32_t kBound = 10000;

// A forked process running `body`, whose result becomes the exit status. A body that must end
// holding a handle calls _exit itself: returning would close the handle first. A child still
// running when the test ends is killed.
class Child {
public:
    // fork returns 0 in the new process, which runs the body and leaves through _exit. Were it to
    // return from this constructor, it would carry on with the rest of the test as a second copy.
    // _exit also skips the exit handlers and buffered output inherited from the parent.
    explicit Child(const std::function<int()>& body) : pid_(::fork()) {
        if (pid_ == 0) ::_exit(body());
    }
    ~Child() {
        if (pid_ > 0) kill_now();
    }
    // A copy would own the same process id, and both would try to kill and reap it.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // False when fork failed and returned -1, and also once the child has been reaped.
    bool started() const { return pid_ > 0; }

    // The exit status once the child has ended; -1 when it died otherwise or outlived `bound_ms`.
    int join(std::uint32_t bound_ms = kBound) {
        // The steady clock keeps the bound right even if the system time is changed during the
        // wait.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
        while (pid_ > 0 && std::chrono::steady_clock::now() < give_up) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // Forgets the id as soon as the child is reaped. The system may give the number to
                // another process, which the destructor would then kill.
                pid_ = -1;
                // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The bound has passed, so the child is killed and reaped here and cannot hold its objects
        // into the next steps.
        if (pid_ > 0) kill_now();
        return -1;
    }

    // Waits until the child has ended but leaves it unreaped: a zombie still listed in /proc.
    bool await_zombie(std::uint32_t bound_ms = kBound) const {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
        while (std::chrono::steady_clock::now() < give_up) {
            // Zeroed before each call, because waitid also returns 0 when WNOHANG finds no ended
            // child; only a filled-in si_pid tells the two apart.
            siginfo_t info{};
            // WNOWAIT reports the end without reaping, so the child stays a zombie and a later
            // join can still collect its status.
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
                return false;
            if (info.si_pid == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Needs a pid_ above 0: kill with -1 would signal every process the user may signal. SIGKILL
    // cannot be caught, so the blocking waitpid after it comes back soon.
    void kill_now() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_;
};

// A pipe between the test and its children, for "ready" and "go" and small answers.
class Channel {
public:
    Channel() {
        // If the pipe cannot be made, both ends become -1. send then fails at once, while receive
        // waits out its bound, since poll ignores negative descriptors.
        if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Channel() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // Copies would close the same two descriptors twice.
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // The pipe buffers the byte, so it may be sent before anyone waits for it. Single bytes from
    // several processes do not mix.
    bool send(char byte = '!') const { return ::write(fds_[1], &byte, 1) == 1; }

    // The next byte, when one comes within `bound_ms`.
    std::optional<char> receive(std::uint32_t bound_ms = kBound) const {
        // The receiving process keeps its own copy of the write end, so a child that dies without
        // answering causes no end-of-file. The bound on poll is what ends the wait.
        pollfd ready{fds_[0], POLLIN, 0};
        char byte = 0;
        if (::poll(&ready, 1, static_cast<int>(bound_ms)) != 1) return std::nullopt;
        if (::read(fds_[0], &byte, 1) != 1) return std::nullopt;
        return byte;
    }

private:
    int fds_[2];
};

// The machine is not booted, so these tests also show that named objects work without that. No
// call is given its directory, and forked children inherit whatever leads them to it.
class NamedObjectTest : public ::testing::Test {
protected:
    kelvo_test::TempMachine machine_{false};
};

// ---- Every kind ----------------------------------------------------------------------------

// An open object of any kind, so that the lifetime rules are checked once for all kinds.
struct Opened {
    // shared_ptr<void> hides the type but keeps the deleter of the typed pointer it was made from,
    // so resetting the handle runs the destructor of the right kind.
    std::shared_ptr<void> handle;  // null on failure
    bool already_existed = false;
};

// The openers reduce each kind to a name by fixing the other arguments: a manual-reset event that
// is not set, a mutex not owned by its creator, and a section of 4096 bytes, since a size of zero
// would fail.
Opened open_event(std::string_view name) {
    auto created = platform::create_event(name, true, false);
    return {std::shared_ptr<platform::Event>(std::move(created.event)), created.already_existed};
}
Opened open_mutex(std::string_view name) {
    auto created = platform::create_mutex(name, false);
    return {std::shared_ptr<platform::Mutex>(std::move(created.mutex)), created.already_existed};
}
Opened open_section(std::string_view name) {
    auto created = platform::create_section(name, 4096);
    return {std::shared_ptr<platform::Section>(std::move(created.section)),
            created.already_existed};
}

// A plain function pointer with a label. The label becomes part of the test name, so it must be
// unique and hold only letters, digits and underscores.
struct KindCase {
    const char* label;
    Opened (*open)(std::string_view name);
};

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.label;
}

// The order matters: kKindPairs below picks the kinds by index, 0 for Event, 1 for Mutex and 2 for
// Section.
const KindCase kKinds[] = {{"Event", open_event}, {"Mutex", open_mutex}, {"Section", open_section}};

class NamedObjectKindTest : public NamedObjectTest, public ::testing::WithParamInterface<KindCase> {
protected:
    Opened open(std::string_view name) const { return GetParam().open(name); }
};

TEST_P(NamedObjectKindTest, SecondOpenFindsTheFirst) {
    auto first = open("Shared");
    ASSERT_TRUE(first.handle);
    EXPECT_FALSE(first.already_existed);
    auto second = open("Shared");
    ASSERT_TRUE(second.handle);
    EXPECT_TRUE(second.already_existed);
}

// The object must live as long as one handle does, whichever it is. Closing the first leaves the
// second, so the third open finds the object; only when both of those are closed does the name
// become new.
TEST_P(NamedObjectKindTest, IsNewAgainOnceEveryHandleIsClosed) {
    auto first = open("Handles");
    auto second = open("Handles");
    first.handle.reset();
    auto third = open("Handles");  // `second` still holds it
    ASSERT_TRUE(third.handle);
    EXPECT_TRUE(third.already_existed);
    second.handle.reset();
    third.handle.reset();
    auto fresh = open("Handles");
    ASSERT_TRUE(fresh.handle);
    EXPECT_FALSE(fresh.already_existed);
}

TEST_P(NamedObjectKindTest, IsNewAgainOnceEveryHolderProcessDied) {
    Channel ready, go;
    auto open_fn = GetParam().open;
    // The child opens the object after the fork, so it is the only holder until the parent opens
    // the name itself.
    Child child([&]() -> int {
        auto held = open_fn("Orphan");
        if (!held.handle || !ready.send()) return 1;
        go.receive();
        ::_exit(0);  // ends holding it
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(ready.receive());
    {
        // Kept in its own block so that the parent's handle is closed before the child ends.
        // Otherwise the parent would still hold the object and the last check could not succeed.
        auto while_alive = open("Orphan");
        ASSERT_TRUE(while_alive.handle);
        EXPECT_TRUE(while_alive.already_existed);
    }
    ASSERT_TRUE(go.send());
    // Nothing below is decided by timing: join returns 0 only after the child has really ended.
    ASSERT_EQ(child.join(), 0);

    auto after = open("Orphan");
    ASSERT_TRUE(after.handle);
    EXPECT_FALSE(after.already_existed);
}

TEST_P(NamedObjectKindTest, HolderThatEndedButIsNotYetReapedCountsAsGone) {
    auto open_fn = GetParam().open;
    Child child([&]() -> int {
        auto held = open_fn("Zombie");
        ::_exit(held.handle ? 0 : 1);  // ends holding it
    });
    // At this point the process id still exists, and a check such as kill(pid, 0) would still
    // succeed on it. Whatever decides that a holder is gone has to tell a zombie from a running
    // process.
    ASSERT_TRUE(child.await_zombie());
    auto after = open("Zombie");
    ASSERT_TRUE(after.handle);
    EXPECT_FALSE(after.already_existed);
    // Reaps the zombie and confirms, by status 0, that it had really opened the object.
    EXPECT_EQ(child.join(), 0);
}

// The other side of the two tests above: cleaning up after a dead holder must not take the object
// away from a live one.
TEST_P(NamedObjectKindTest, LivesOnThroughAHolderWhenAnotherDies) {
    auto mine = open("Survivor");
    ASSERT_TRUE(mine.handle);
    auto open_fn = GetParam().open;
    Child child([&]() -> int {
        auto theirs = open_fn("Survivor");
        ::_exit(theirs.handle && theirs.already_existed ? 0 : 1);  // ends holding it
    });
    ASSERT_EQ(child.join(), 0);
    auto again = open("Survivor");
    ASSERT_TRUE(again.handle);
    EXPECT_TRUE(again.already_existed);
}

// Four processes open one name with nothing to order them, and exactly one may be told that the
// object is new.
TEST_P(NamedObjectKindTest, ConcurrentProcessesMakeOneObject) {
    constexpr int kProcesses = 4;
    Channel answers, go;
    auto open_fn = GetParam().open;
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<Child>([&] {
            auto held = open_fn("Race");
            // One letter per child: x for a failed open, e for an object that existed and n for a
            // new one.
            if (!answers.send(!held.handle ? 'x' : held.already_existed ? 'e' : 'n')) return 1;
            go.receive();  // everyone holds it until all have answered
            return 0;
        }));
        ASSERT_TRUE(children.back()->started());
    }
    std::string got;
    for (int i = 0; i < kProcesses; ++i) {
        auto answer = answers.receive();
        ASSERT_TRUE(answer);
        got += *answer;
    }
    // Each child takes one byte from the shared pipe, so there must be as many bytes as children.
    for (int i = 0; i < kProcesses; ++i) ASSERT_TRUE(go.send());
    for (auto& child : children) EXPECT_EQ(child->join(), 0);
    // The answers arrive in no fixed order. Sorted, one creator and three finders give "eeen".
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, "eeen");
}

TEST_P(NamedObjectKindTest, ConcurrentThreadsMakeOneObject) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // moves. It also keeps the handles open until the count is done, so the object cannot vanish
    // and be created a second time.
    std::vector<Opened> opened(kThreads);
    {
        // The block ends by joining the threads, so the results are complete before they are read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] { opened[i] = open("ThreadRace"); });
    }
    int fresh = 0;
    for (const auto& o : opened) {
        ASSERT_TRUE(o.handle);
        fresh += o.already_existed ? 0 : 1;
    }
    EXPECT_EQ(fresh, 1);
}

// An empty name is not shared: the second open would otherwise find the first, which is still
// held.
TEST_P(NamedObjectKindTest, EmptyNameMakesPrivateObjects) {
    auto first = open("");
    auto second = open("");
    ASSERT_TRUE(first.handle);
    ASSERT_TRUE(second.handle);
    EXPECT_FALSE(first.already_existed);
    EXPECT_FALSE(second.already_existed);
}

// The limit is inclusive: 260 characters are accepted and 261 are refused.
TEST_P(NamedObjectKindTest, NameLongerThanMaxPathFails) {
    EXPECT_TRUE(open(std::string(260, 'n')).handle);
    EXPECT_FALSE(open(std::string(261, 'n')).handle);
}

TEST_P(NamedObjectKindTest, ClosingLeavesNoDescriptorOrMapping) {
    // Twenty rounds over only three names, so objects are both created anew and opened a second
    // time within a round. Both handles close at the end of each round, so nothing should be left
    // afterwards.
    for (int i = 0; i < 20; ++i) {
        auto a = open("Leak" + std::to_string(i % 3));
        auto b = open("Leak" + std::to_string(i % 3));
        ASSERT_TRUE(a.handle && b.handle);
    }
    const std::string machine = machine_.dir().string();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // Descriptors may close while the directory is being listed, the listing's own among them;
        // a link that cannot be read is skipped, not thrown on.
        std::error_code ec;
        auto target = fs::read_symlink(entry.path(), ec).string();
        if (!ec && target.starts_with(machine)) left.push_back(target);
    }
    // A mapping outlives the descriptor it was made from, so the memory map has to be searched as
    // well. The path stands at the end of each line there, hence find rather than starts_with.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(machine) != std::string::npos) left.push_back(line);
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(Kinds, NamedObjectKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Names ---------------------------------------------------------------------------------

// A name in use by one kind of object cannot be opened as another kind.
struct KindPair {
    const char* label;
    KindCase first, second;
};

void PrintTo(const KindPair& c, std::ostream* out) {
    *out << c.label;
}

class NamedObjectKindClashTest : public NamedObjectTest,
                                 public ::testing::WithParamInterface<KindPair> {};

// The clash lasts only as long as the first object. Once its handle is closed, the same name opens
// as the other kind and counts as new.
TEST_P(NamedObjectKindClashTest, OtherKindFailsWhileTheNameIsHeld) {
    auto first = GetParam().first.open("Clash");
    ASSERT_TRUE(first.handle);
    EXPECT_FALSE(GetParam().second.open("Clash").handle);
    first.handle.reset();
    auto second = GetParam().second.open("Clash");
    ASSERT_TRUE(second.handle);
    EXPECT_FALSE(second.already_existed);
}

const KindPair kKindPairs[] = {
    {"EventThenMutex", kKinds[0], kKinds[1]},   {"EventThenSection", kKinds[0], kKinds[2]},
    {"MutexThenEvent", kKinds[1], kKinds[0]},   {"MutexThenSection", kKinds[1], kKinds[2]},
    {"SectionThenEvent", kKinds[2], kKinds[0]}, {"SectionThenMutex", kKinds[2], kKinds[1]},
};

INSTANTIATE_TEST_SUITE_P(Pairs, NamedObjectKindClashTest, ::testing::ValuesIn(kKindPairs),
                         [](const auto& info) { return std::string(info.param.label); });

// Names that look alike once stored must still be different objects.
struct NamePair {
    const char* label;
    std::string a, b;
};

void PrintTo(const NamePair& c, std::ostream* out) {
    *out << c.label;
}

class NamedObjectNameTest : public NamedObjectTest,
                            public ::testing::WithParamInterface<NamePair> {};

// Different already_existed answers alone would not prove the objects separate, so the first is
// set and the second must stay unset. Opening the first name again then shows that it still leads
// to the set one.
TEST_P(NamedObjectNameTest, AreDistinctObjects) {
    const auto& [label, a, b] = GetParam();
    auto first = platform::create_event(a, true, false);
    auto second = platform::create_event(b, true, false);
    ASSERT_TRUE(first.event && second.event);
    EXPECT_FALSE(first.already_existed);
    EXPECT_FALSE(second.already_existed);
    ASSERT_TRUE(first.event->set());
    EXPECT_EQ(second.event->wait(0), WaitResult::Timeout);
    auto first_again = platform::create_event(a, true, false);
    ASSERT_TRUE(first_again.event);
    EXPECT_TRUE(first_again.already_existed);
    EXPECT_EQ(first_again.event->wait(0), WaitResult::Signaled);
}

// Most pairs set a special character against a percent spelling of it. The long pair has 260
// characters, the most allowed; written as %2F, its 259 slashes would take 777 bytes, more than
// the 255 a Linux file name usually holds, so a name cut short would make the two equal.
const NamePair kNamePairs[] = {
    {"Case", "Name", "name"},
    {"SlashAndItsEscape", "a/b", "a%2Fb"},
    {"Backslash", "Local\\x", "Local%5Cx"},
    {"HighByteAndItsEscape", "\x80", "%80"},
    {"TrailingSpace", "x", "x "},
    {"DotDot", "..", "%2E%2E"},
    {"LongNamesDifferingAtTheEnd", std::string(259, '/') + "a", std::string(259, '/') + "b"},
};

INSTANTIATE_TEST_SUITE_P(Pairs, NamedObjectNameTest, ::testing::ValuesIn(kNamePairs),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(NamedObjectTest, DamagedFileIsMadeAnew) {
    auto dir = platform::sim::objects_dir(machine_.dir());
    fs::create_directories(dir);
    // Puts unreadable content where the event is stored, and under the same name for a mutex,
    // which must not count as a clash of kinds.
    std::ofstream(dir / "event-Damaged") << "not an object";
    std::ofstream(dir / "mutex-Damaged") << "nor this";

    auto created = platform::create_event("Damaged", false, true);
    ASSERT_TRUE(created.event);
    EXPECT_FALSE(created.already_existed);
    // The event was asked for as initially set, so this shows that its state comes from the call
    // and not from the damaged file.
    EXPECT_EQ(created.event->wait(0), WaitResult::Signaled);
}

// ---- Events --------------------------------------------------------------------------------

struct ResetCase {
    // A case lists the expected answers in order. For an auto-reset event one signal serves one
    // wait, so {S, T}; for a manual-reset event the signal stays, so {S, S, S}.
    const char* label;
    bool manual_reset, initially_set;
    std::vector<WaitResult> at_start;   // successive wait(0) right after creation
    std::vector<WaitResult> after_set;  // successive wait(0) after one set()
};

void PrintTo(const ResetCase& c, std::ostream* out) {
    *out << c.label;
}

class NamedObjectEventResetTest : public NamedObjectTest,
                                  public ::testing::WithParamInterface<ResetCase> {};

// Each poll may use up the signal of an auto-reset event, so the number of polls is part of the
// test.
std::vector<WaitResult> poll_times(platform::Event& event, std::size_t count) {
    std::vector<WaitResult> results;
    for (std::size_t i = 0; i < count; ++i) results.push_back(event.wait(0));
    return results;
}

TEST_P(NamedObjectEventResetTest, WaitsSeeTheResetMode) {
    const auto& c = GetParam();
    auto created = platform::create_event("Reset", c.manual_reset, c.initially_set);
    ASSERT_TRUE(created.event);
    auto& event = *created.event;
    EXPECT_EQ(poll_times(event, c.at_start.size()), c.at_start);
    // Clears what is left of the initial state. A manual-reset event created set would otherwise
    // pass the next check even if set() did nothing.
    ASSERT_TRUE(event.reset());
    ASSERT_TRUE(event.set());
    EXPECT_EQ(poll_times(event, c.after_set.size()), c.after_set);
    // An auto-reset event is already unset here and a manual-reset one is still set; reset must
    // succeed on both and leave both unset.
    ASSERT_TRUE(event.reset());
    EXPECT_EQ(event.wait(0), WaitResult::Timeout);
}

constexpr auto S = WaitResult::Signaled;
constexpr auto T = WaitResult::Timeout;

const ResetCase kResetCases[] = {
    {"AutoSet", false, true, {S, T}, {S, T}},
    {"AutoUnset", false, false, {T}, {S, T}},
    {"ManualSet", true, true, {S, S, S}, {S, S, S}},
    {"ManualUnset", true, false, {T}, {S, S, S}},
};

INSTANTIATE_TEST_SUITE_P(Modes, NamedObjectEventResetTest, ::testing::ValuesIn(kResetCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(NamedObjectTest, EventWaitTimesOutWhenNotSet) {
    auto created = platform::create_event("Quiet", false, false);
    ASSERT_TRUE(created.event);
    EXPECT_EQ(created.event->wait(50), WaitResult::Timeout);
    EXPECT_EQ(created.event->wait(0), WaitResult::Timeout);
}

// The second open asks for the opposite of the first, auto-reset and set, and both wishes must be
// ignored.
TEST_F(NamedObjectTest, EventOpenedAgainKeepsItsModeAndState) {
    auto manual = platform::create_event("Kept", true, false);
    ASSERT_TRUE(manual.event);
    auto reopened = platform::create_event("Kept", false, true);
    ASSERT_TRUE(reopened.event);
    EXPECT_TRUE(reopened.already_existed);
    EXPECT_EQ(reopened.event->wait(0), WaitResult::Timeout);  // not set by the second open
    ASSERT_TRUE(reopened.event->set());
    // Would use up the signal of an auto-reset event, so the success of the wait that follows is
    // what proves the mode.
    EXPECT_EQ(manual.event->wait(0), WaitResult::Signaled);
    EXPECT_EQ(reopened.event->wait(0), WaitResult::Signaled);  // still manual-reset
}

TEST_F(NamedObjectTest, EventSetByAnotherThreadWakesTheWaiter) {
    auto created = platform::create_event("Wake", false, false);
    ASSERT_TRUE(created.event);
    // The thread opens the event through a handle of its own. If it sets the event before the wait
    // begins, the signal stays until the wait takes it, so the result does not depend on the
    // delay.
    std::jthread setter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto mine = platform::create_event("Wake", false, false);
        if (mine.event) mine.event->set();
    });
    EXPECT_EQ(created.event->wait(kBound), WaitResult::Signaled);
}

TEST_F(NamedObjectTest, EventSetByAnotherProcessWakesTheWaiter) {
    auto created = platform::create_event("Remote", false, false);
    ASSERT_TRUE(created.event);
    // Each failure has its own status, so the join below tells an event that was not found (1)
    // from a set that failed (2).
    Child child([] {
        auto theirs = platform::create_event("Remote", false, false);
        if (!theirs.event || !theirs.already_existed) return 1;
        ::usleep(50000);  // most likely the parent sleeps by now
        return theirs.event->set() ? 0 : 2;
    });
    EXPECT_EQ(created.event->wait(kBound), WaitResult::Signaled);
    EXPECT_EQ(child.join(), 0);
}

TEST_F(NamedObjectTest, AutoResetEventReleasesOneWaiterPerSet) {
    auto created = platform::create_event("One", false, false);
    ASSERT_TRUE(created.event);
    std::atomic<int> signaled = 0, timed_out = 0;
    {
        std::vector<std::jthread> waiters;
        for (int i = 0; i < 2; ++i) {
            waiters.emplace_back([&] {
                // Shorter than kBound because one of the two waiters has to time out, so this time
                // is spent on every run. If set() comes before either waits, the signal stays for
                // the first to arrive.
                auto result = created.event->wait(1500);
                (result == WaitResult::Signaled ? signaled : timed_out) += 1;
            });
        }
        ASSERT_TRUE(created.event->set());
    }
    EXPECT_EQ(signaled, 1);
    EXPECT_EQ(timed_out, 1);
}

TEST_F(NamedObjectTest, ManualResetEventReleasesEveryWaiter) {
    auto created = platform::create_event("All", true, false);
    ASSERT_TRUE(created.event);
    std::atomic<int> signaled = 0;
    {
        std::vector<std::jthread> waiters;
        for (int i = 0; i < 3; ++i) {
            waiters.emplace_back([&] {
                if (created.event->wait(kBound) == WaitResult::Signaled) ++signaled;
            });
        }
        // Gives the threads time to block, so that several waiters are really woken at once. The
        // count does not depend on it, as a manual-reset event stays set for latecomers.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(created.event->set());
    }
    EXPECT_EQ(signaled, 3);
}

// A waiter killed inside wait() must not keep the others from being woken.
TEST_F(NamedObjectTest, EventStillWorksAfterAWaiterProcessWasKilled) {
    auto created = platform::create_event("Killed", false, false);
    ASSERT_TRUE(created.event);
    // Repeated so that traces left behind by one killed waiter would add up. The event is
    // auto-reset, so each round's wait uses up its signal and the next round starts unset.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Channel ready;
        Child waiter([&] {
            auto theirs = platform::create_event("Killed", false, false);
            if (!theirs.event || !ready.send()) return 1;
            theirs.event->wait(platform::kInfinite);
            return 0;
        });
        ASSERT_TRUE(ready.receive());
        // The byte is sent just before the wait, so this pause makes it likely that the child is
        // inside wait() when it is killed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waiter.kill_now();

        Child setter([] {
            auto theirs = platform::create_event("Killed", false, false);
            return theirs.event && theirs.event->set() ? 0 : 1;
        });
        EXPECT_EQ(created.event->wait(kBound), WaitResult::Signaled);
        EXPECT_EQ(setter.join(), 0);
    }
}

// A moved-from event must report failure from each call rather than crash or act on the object it
// gave away.
TEST_F(NamedObjectTest, MovedEventWorksAndItsSourceFails) {
    auto created = platform::create_event("Moved", true, false);
    ASSERT_TRUE(created.event);
    platform::Event moved(std::move(*created.event));
    EXPECT_TRUE(moved.set());
    EXPECT_EQ(moved.wait(0), WaitResult::Signaled);
    EXPECT_FALSE(created.event->set());
    EXPECT_FALSE(created.event->reset());
    EXPECT_EQ(created.event->wait(0), WaitResult::Failed);

    // Left unset, so a signaled wait after the assignment can only come from the event moved into
    // it.
    auto other = platform::create_event("Other", true, false);
    ASSERT_TRUE(other.event);
    *other.event = std::move(moved);
    EXPECT_EQ(other.event->wait(0), WaitResult::Signaled);  // now the "Moved" event
}

// ---- Mutexes -------------------------------------------------------------------------------

// Runs `body` on another thread and waits for it.
template <typename F>
auto on_other_thread(F body) {
    // The result needs a default value, so the body cannot return void. The thread has ended by
    // the time this returns, which the test for an ended owner thread relies on.
    decltype(body()) result{};
    std::jthread([&] { result = body(); }).join();
    return result;
}

// Ownership is counted and belongs to the thread, not to the handle: the other thread uses the
// same handle and is still refused. Two waits need two releases, and a third release fails.
TEST_F(NamedObjectTest, MutexOwnerMayTakeItAgain) {
    auto created = platform::create_mutex("Recursive", false);
    ASSERT_TRUE(created.mutex);
    auto& mutex = *created.mutex;
    EXPECT_EQ(mutex.wait(0), WaitResult::Signaled);
    EXPECT_EQ(mutex.wait(kBound), WaitResult::Signaled);
    EXPECT_EQ(on_other_thread([&] { return mutex.wait(0); }), WaitResult::Timeout);
    EXPECT_TRUE(mutex.release());
    EXPECT_EQ(on_other_thread([&] { return mutex.wait(0); }), WaitResult::Timeout);  // one left
    EXPECT_TRUE(mutex.release());
    EXPECT_FALSE(mutex.release());
}

TEST_F(NamedObjectTest, MutexReleaseByANonOwnerFails) {
    auto created = platform::create_mutex("Owned", false);
    ASSERT_TRUE(created.mutex);
    auto& mutex = *created.mutex;
    EXPECT_FALSE(mutex.release());  // nobody owns it
    ASSERT_EQ(mutex.wait(0), WaitResult::Signaled);
    EXPECT_FALSE(on_other_thread([&] { return mutex.release(); }));
    EXPECT_EQ(on_other_thread([&] { return mutex.wait(20); }), WaitResult::Timeout);
    EXPECT_TRUE(mutex.release());
    // This thread releases the mutex itself, because ending while it owned it would leave the
    // mutex abandoned.
    EXPECT_TRUE(
        on_other_thread([&] { return mutex.wait(0) == WaitResult::Signaled && mutex.release(); }));
}

// Asking for initial ownership counts only for the call that creates the mutex; on an existing one
// the request is ignored.
TEST_F(NamedObjectTest, MutexInitiallyOwnedOnlyByItsCreator) {
    auto created = platform::create_mutex("Initial", true);
    ASSERT_TRUE(created.mutex);
    EXPECT_FALSE(created.already_existed);
    auto second_open = on_other_thread([] {
        auto theirs = platform::create_mutex("Initial", true);
        // Opened, yet not owned: release fails and the creator still holds it.
        return theirs.mutex && theirs.already_existed && !theirs.mutex->release() &&
               theirs.mutex->wait(0) == WaitResult::Timeout;
    });
    EXPECT_TRUE(second_open);
    EXPECT_TRUE(created.mutex->release());
    EXPECT_FALSE(created.mutex->release());
}

TEST_F(NamedObjectTest, MutexOfADeadOwnerProcessIsAbandoned) {
    auto created = platform::create_mutex("Abandoned", false);
    ASSERT_TRUE(created.mutex);
    Child owner([]() -> int {
        auto theirs = platform::create_mutex("Abandoned", false);
        ::_exit(theirs.mutex && theirs.mutex->wait(0) == WaitResult::Signaled ? 0 : 1);
    });  // ends owning it
    ASSERT_EQ(owner.join(), 0);
    // Abandoned still hands over ownership, which is why the release on the next line succeeds.
    EXPECT_EQ(created.mutex->wait(0), WaitResult::Abandoned);
    EXPECT_TRUE(created.mutex->release());
    EXPECT_EQ(created.mutex->wait(0), WaitResult::Signaled);  // told once
    EXPECT_TRUE(created.mutex->release());
}

TEST_F(NamedObjectTest, MutexWaiterIsWokenWhenTheOwnerProcessDies) {
    auto created = platform::create_mutex("Dying", false);
    ASSERT_TRUE(created.mutex);
    Channel ready;
    Child owner([&]() -> int {
        auto theirs = platform::create_mutex("Dying", false);
        if (!theirs.mutex || theirs.mutex->wait(0) != WaitResult::Signaled) return 1;
        if (!ready.send()) return 2;
        ::usleep(50000);  // most likely the parent waits by now
        ::_exit(0);       // ends owning it
    });
    // The byte is sent only after the child owns the mutex, so the wait below cannot take it
    // first.
    ASSERT_TRUE(ready.receive());
    // The child is not reaped until the join below, so the wait has to notice its death while it
    // may still be a zombie.
    EXPECT_EQ(created.mutex->wait(kBound), WaitResult::Abandoned);
    EXPECT_TRUE(created.mutex->release());
    EXPECT_EQ(owner.join(), 0);
}

TEST_F(NamedObjectTest, MutexOfAnEndedOwnerThreadIsAbandoned) {
    auto created = platform::create_mutex("Thread", false);
    ASSERT_TRUE(created.mutex);
    // The thread takes the mutex and ends without releasing it, while the process and the handle
    // both live on. The end of the thread alone has to make it abandoned.
    EXPECT_EQ(on_other_thread([&] { return created.mutex->wait(0); }), WaitResult::Signaled);
    EXPECT_EQ(created.mutex->wait(0), WaitResult::Abandoned);
    EXPECT_TRUE(created.mutex->release());
}

TEST_F(NamedObjectTest, MutexHeldByAnotherProcessTimesOutThenIsTaken) {
    auto created = platform::create_mutex("Busy", false);
    ASSERT_TRUE(created.mutex);
    Channel ready, go;
    // The statuses 1 to 3 tell which step failed: taking the mutex, the exchange of bytes, or the
    // release.
    Child owner([&] {
        auto theirs = platform::create_mutex("Busy", false);
        if (!theirs.mutex || theirs.mutex->wait(0) != WaitResult::Signaled) return 1;
        if (!ready.send() || !go.receive()) return 2;
        return theirs.mutex->release() ? 0 : 3;
    });
    ASSERT_TRUE(ready.receive());
    EXPECT_EQ(created.mutex->wait(0), WaitResult::Timeout);
    EXPECT_EQ(created.mutex->wait(30), WaitResult::Timeout);
    ASSERT_TRUE(go.send());
    EXPECT_EQ(created.mutex->wait(kBound), WaitResult::Signaled);  // released, not abandoned
    EXPECT_TRUE(created.mutex->release());
    EXPECT_EQ(owner.join(), 0);
}

// Each thread reads the plain counter, yields and writes back one more. Without exclusion both
// could read the same value and an increase would be lost, so the total would fall short of 4000.
TEST_F(NamedObjectTest, MutexSerialisesTwoThreads) {
    constexpr int kRounds = 2000;
    int counter = 0;  // guarded by the named mutex only
    std::atomic<int> failures = 0;
    auto worker = [&] {
        // Each thread opens its own handle, so the exclusion has to come from the name and not
        // from a shared object.
        auto mine = platform::create_mutex("Counter", false);
        if (!mine.mutex) {
            ++failures;
            return;
        }
        for (int i = 0; i < kRounds; ++i) {
            if (mine.mutex->wait(kBound) != WaitResult::Signaled) {
                ++failures;
                // Leaves the counter alone when the mutex was not obtained; the failure is counted
                // instead.
                continue;
            }
            int seen = counter;
            std::this_thread::yield();  // invites the other thread in, were it not excluded
            counter = seen + 1;
            if (!mine.mutex->release()) ++failures;
        }
    };
    { std::jthread a(worker), b(worker); }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(counter, 2 * kRounds);
}

TEST_F(NamedObjectTest, MovedMutexWorksAndItsSourceFails) {
    auto created = platform::create_mutex("MovedMutex", false);
    ASSERT_TRUE(created.mutex);
    platform::Mutex moved(std::move(*created.mutex));
    EXPECT_EQ(moved.wait(0), WaitResult::Signaled);
    EXPECT_TRUE(moved.release());
    EXPECT_EQ(created.mutex->wait(0), WaitResult::Failed);
    EXPECT_FALSE(created.mutex->release());
}

// ---- Sections ------------------------------------------------------------------------------

bool all_zero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

TEST_F(NamedObjectTest, NewSectionIsZeroFilled) {
    // Not a multiple of the usual 4096-byte page: the section must report the 10000 bytes asked
    // for, not a size rounded up to whole pages.
    auto created = platform::create_section("Zero", 10000);
    ASSERT_TRUE(created.section);
    EXPECT_EQ(created.section->bytes().size(), 10000u);
    EXPECT_TRUE(all_zero(created.section->bytes()));
}

TEST_F(NamedObjectTest, SectionContentsAreSharedWithAnotherProcess) {
    auto created = platform::create_section("Shared", 4096);
    ASSERT_TRUE(created.section);
    auto bytes = created.section->bytes();
    std::memcpy(bytes.data(), "ping", 4);
    Child child([] {
        auto theirs = platform::create_section("Shared", 4096);
        if (!theirs.section || !theirs.already_existed) return 1;
        auto b = theirs.section->bytes();
        if (b.size() != 4096 || std::memcmp(b.data(), "ping", 4) != 0) return 2;
        // The last bytes written are 4000 to 4003, inside the 4096. The parent reads them through
        // the span it took before the fork, so both must look at the same memory.
        std::memcpy(b.data() + 4000, "pong", 4);
        return 0;
    });
    ASSERT_EQ(child.join(), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 4000, "pong", 4), 0);
}

TEST_F(NamedObjectTest, SectionOpenedAgainKeepsItsSize) {
    auto created = platform::create_section("Sized", 100);
    ASSERT_TRUE(created.section);
    // The size given by the creator holds: asking for 5000 succeeds but yields the 100 bytes that
    // exist. Index 99 below is therefore the last valid byte for both handles.
    auto larger = platform::create_section("Sized", 5000);
    ASSERT_TRUE(larger.section);
    EXPECT_TRUE(larger.already_existed);
    EXPECT_EQ(larger.section->bytes().size(), 100u);
    created.section->bytes()[99] = 7;
    EXPECT_EQ(larger.section->bytes()[99], 7);
}

TEST_F(NamedObjectTest, SectionIsZeroFilledAgainOnceEveryHolderIsGone) {
    {
        // Two ways of letting go are tried in turn: this handle is closed by its block, and the
        // child below dies holding its own. Each leaves its own fill value, and the next opener
        // must see zeros.
        auto created = platform::create_section("Again", 64);
        ASSERT_TRUE(created.section);
        std::fill(created.section->bytes().begin(), created.section->bytes().end(), 0xFF);
    }
    Child writer([]() -> int {
        auto theirs = platform::create_section("Again", 64);
        if (!theirs.section || theirs.already_existed || !all_zero(theirs.section->bytes()))
            return 1;
        std::fill(theirs.section->bytes().begin(), theirs.section->bytes().end(), 0xEE);
        ::_exit(0);  // ends holding it
    });
    ASSERT_EQ(writer.join(), 0);
    auto fresh = platform::create_section("Again", 64);
    ASSERT_TRUE(fresh.section);
    EXPECT_FALSE(fresh.already_existed);
    EXPECT_TRUE(all_zero(fresh.section->bytes()));
}

// A size of zero is refused with a null section.
TEST_F(NamedObjectTest, EmptySectionFails) {
    EXPECT_FALSE(platform::create_section("Empty", 0).section);
}

TEST_F(NamedObjectTest, MovedSectionKeepsItsBytesAndItsSourceHasNone) {
    auto created = platform::create_section("MovedSection", 32);
    ASSERT_TRUE(created.section);
    created.section->bytes()[0] = 42;
    platform::Section moved(std::move(*created.section));
    ASSERT_EQ(moved.bytes().size(), 32u);
    EXPECT_EQ(moved.bytes()[0], 42);
    // The source gives an empty span, so code that still loops over it touches nothing of the
    // moved section.
    EXPECT_TRUE(created.section->bytes().empty());
}

}  // namespace
