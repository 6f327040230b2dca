// A process's affinity as the machine keeps it: another process reads the mask a process set,
// nothing is read for a process that set none or has ended, and the host threads stay free but
// on a machine whose heat follows the host CPU time a load got, where the mask pins them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "sim/state/process_table.h"
#include "support/temp_machine.h"

namespace {

namespace cpu = platform::cpu;
using kelvo_test::MachineTest;

// What a child reports once it has done its task.
struct Report {
    int results[4] = {-1, -1, -1, -1};  // of its calls, 1 for true
    std::uint64_t process_mask = 0;     // its own view afterwards
    pid_t other_thread = 0;             // a thread it started before its calls
};

// A forked process of the test's machine that runs `task`, reports and then waits to be killed;
// it never outlives the test.
class Child {
public:
    explicit Child(const std::function<void(Report&)>& task, bool exit_after = false) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            Report report;
            task(report);
            if (write(fds[1], &report, sizeof report) != sizeof report) _exit(1);
            if (exit_after) _exit(0);
            for (;;) pause();
        }
        close(fds[1]);
        if (pid_ > 0 && read(fds[0], &report_, sizeof report_) == sizeof report_) reported_ = true;
        close(fds[0]);
    }
    ~Child() { reap(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool reported() const { return reported_; }
    const Report& report() const { return report_; }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

    // Waits until it has ended on its own, leaving it unreaped.
    void wait_ended() {
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }
    void reap() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    Report report_;
    bool reported_ = false;
};

std::vector<int> HostCpus(pid_t pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(pid, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

using Affinity = MachineTest;

TEST_F(Affinity, AnotherProcessReadsTheMaskAProcessSet) {
    ASSERT_EQ(cpu::system_affinity_mask(), 0x3u);  // the default notebook has two processors
    for (std::uint64_t mask : {0x1ull, 0x2ull, 0x3ull}) {
        Child child([mask](Report& r) {
            r.results[0] = cpu::set_process_affinity_mask(mask);
            r.process_mask = cpu::process_affinity_mask();
        });
        ASSERT_TRUE(child.reported());
        EXPECT_EQ(child.report().results[0], 1);
        EXPECT_EQ(child.report().process_mask, mask);
        EXPECT_EQ(cpu::process_affinity_of(child.pid()), mask);
    }
}

TEST_F(Affinity, TheLastMaskSetIsTheOneRead) {
    Child child([](Report& r) {
        r.results[0] = cpu::set_process_affinity_mask(0x1);
        r.results[1] = cpu::set_process_affinity_mask(0x2);
    });
    ASSERT_TRUE(child.reported());
    EXPECT_EQ(cpu::process_affinity_of(child.pid()), 0x2u);
}

TEST_F(Affinity, AProcessThatSetNoMaskHasNone) {
    Child child([](Report&) {});
    ASSERT_TRUE(child.reported());
    EXPECT_EQ(cpu::process_affinity_of(child.pid()), std::nullopt);
    EXPECT_EQ(cpu::process_affinity_of(static_cast<std::uint32_t>(getpid())), std::nullopt);
}

TEST_F(Affinity, AMaskOutsideTheSystemIsRefusedAndLeavesNoTrace) {
    std::vector<int> host = HostCpus(0);
    Child child([](Report& r) {
        r.results[0] = cpu::set_process_affinity_mask(0x4);  // a third processor
        r.results[1] = cpu::set_process_affinity_mask(0x5);
        r.results[2] = cpu::set_process_affinity_mask(0x0);
        r.process_mask = cpu::process_affinity_mask();
    });
    ASSERT_TRUE(child.reported());
    EXPECT_EQ(child.report().results[0], 0);
    EXPECT_EQ(child.report().results[1], 0);
    EXPECT_EQ(child.report().results[2], 0);
    EXPECT_EQ(child.report().process_mask, 0x3u) << "the whole system, as before";
    EXPECT_EQ(cpu::process_affinity_of(child.pid()), std::nullopt);
    EXPECT_EQ(HostCpus(static_cast<pid_t>(child.pid())), host) << "not pinned on the host";
}

TEST_F(Affinity, AProcessThatEndedHasNoMask) {
    Child child([](Report& r) { r.results[0] = cpu::set_process_affinity_mask(0x2); },
                /*exit_after=*/true);
    ASSERT_TRUE(child.reported());
    child.wait_ended();
    EXPECT_EQ(cpu::process_affinity_of(child.pid()), std::nullopt) << "ended, not yet reaped";
    std::uint32_t pid = child.pid();
    child.reap();
    EXPECT_EQ(cpu::process_affinity_of(pid), std::nullopt) << "reaped";
}

// A record left by an earlier process whose id a live process now carries.
TEST(ProcessTable, ARecordOfAnEarlierProcessWithTheSameIdIsIgnoredAndReplaced) {
    platform::sim::ProcessTable table{};
    ASSERT_TRUE(platform::sim::put_record(table, 42, 1, 0x2));  // started at tick 1
    EXPECT_EQ(platform::sim::find_record(table, 42, 7), nullptr) << "the live one started at 7";
    ASSERT_TRUE(platform::sim::put_record(table, 42, 7, 0x1));
    EXPECT_EQ(platform::sim::find_record(table, 42, 1), nullptr) << "its slot was taken over";
    ASSERT_NE(platform::sim::find_record(table, 42, 7), nullptr);
    EXPECT_EQ(platform::sim::find_record(table, 42, 7)->mask, 0x1u);
}

TEST(ProcessTable, AFullTableTakesNoOtherProcessUntilARecordIsDropped) {
    platform::sim::ProcessTable table{};
    for (std::uint32_t pid = 1; pid <= platform::sim::kMaxProcessRecords; ++pid)
        ASSERT_TRUE(platform::sim::put_record(table, pid, pid, 0x1));
    EXPECT_FALSE(platform::sim::put_record(table, 1000, 5, 0x1));
    EXPECT_TRUE(platform::sim::put_record(table, 3, 3, 0x2)) << "a process in it still changes";
    platform::sim::drop_record(table, 3, 3);
    EXPECT_TRUE(platform::sim::put_record(table, 1000, 5, 0x1));
    EXPECT_NE(platform::sim::find_record(table, 1000, 5), nullptr);
}

// A child that starts a second thread and then sets the mask of processor `n`.
std::unique_ptr<Child> SetMaskBesideAThread(std::uint32_t n) {
    return std::make_unique<Child>([n](Report& r) {
        std::atomic<pid_t> tid{0};
        std::thread([&tid] {
            tid = static_cast<pid_t>(syscall(SYS_gettid));
            for (;;) pause();
        }).detach();
        while (!tid) std::this_thread::yield();
        r.other_thread = tid;
        r.results[0] = cpu::set_process_affinity_mask(1ull << n);
    });
}

// The simulated affinity is the machine's record: every thread of the process, also one started
// before the call, stays on the host CPUs it had, so that two machines never contend for one.
TEST_F(Affinity, TheMaskIsRecordedAndTheHostThreadsStayFree) {
    std::vector<int> host = HostCpus(0);
    for (std::uint32_t n : {0u, 1u}) {
        auto child = SetMaskBesideAThread(n);
        ASSERT_TRUE(child->reported());
        ASSERT_EQ(child->report().results[0], 1);
        EXPECT_EQ(cpu::process_affinity_of(child->pid()), 1ull << n) << "processor " << n;
        EXPECT_EQ(HostCpus(static_cast<pid_t>(child->pid())), host) << "processor " << n;
        EXPECT_EQ(HostCpus(child->report().other_thread), host) << "processor " << n;
    }
}

// Where the heat follows the host CPU time a load got, processor n runs on the n-th host CPU the
// process may use (modulo their count), every thread of it.
class MeasuredLoadAffinity : public MachineTest {
protected:
    void SetUp() override { machine_.boot_text("[thermal]\nload = \"measured\"\n"); }
};

TEST_F(MeasuredLoadAffinity, PinsEveryHostThreadToTheProcessorsHostCpu) {
    std::vector<int> host = HostCpus(0);
    ASSERT_FALSE(host.empty());
    for (std::uint32_t n : {0u, 1u}) {
        auto child = SetMaskBesideAThread(n);
        ASSERT_TRUE(child->reported());
        ASSERT_EQ(child->report().results[0], 1);
        std::vector<int> expected{host[n % host.size()]};
        EXPECT_EQ(cpu::process_affinity_of(child->pid()), 1ull << n) << "processor " << n;
        EXPECT_EQ(HostCpus(static_cast<pid_t>(child->pid())), expected) << "processor " << n;
        EXPECT_EQ(HostCpus(child->report().other_thread), expected) << "processor " << n;
    }
}

TEST_F(MeasuredLoadAffinity, TheWholeSystemsMaskGivesBackEveryHostCpu) {
    std::vector<int> host = HostCpus(0);
    Child child([](Report& r) {
        r.results[0] = cpu::set_process_affinity_mask(0x2);
        r.results[1] = cpu::set_process_affinity_mask(0x3);
    });
    ASSERT_TRUE(child.reported());
    EXPECT_EQ(child.report().results[1], 1);
    EXPECT_EQ(HostCpus(static_cast<pid_t>(child.pid())), host);
    EXPECT_EQ(cpu::process_affinity_of(child.pid()), 0x3u);
}

}  // namespace
