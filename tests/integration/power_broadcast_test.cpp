// A resume from standby reaches the programs that watch for it, from whichever program delivers
// it, and the machine's powering off and on again on the way neither fakes nor hides one.
#include "platform/power_broadcast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "platform/sim/machine.h"
#include "support/run_program.h"
#include "support/thread_names.h"
#include "support/until.h"

namespace {

namespace power = platform::power;

class PowerBroadcast : public ::testing::Test {
protected:
    // Resumes delivered by another program of the machine, as a lab script does.
    void ResumeFromOutside() {
        auto run = kelvo_test::run_kelvo_sim(KELVO_SIM_PATH, {"resume"}, machine_.dir());
        ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    bool ResumesReach(int count) {
        return kelvo_test::Until([&] { return resumes_ >= count; }) && resumes_ == count;
    }
    kelvo_test::TempMachine machine_;
    std::atomic<int> resumes_{0};
    power::BroadcastWatch watch_{[this](std::uint32_t event) {
        if (event == power::PBT_APMRESUMESUSPEND) ++resumes_;
    }};
};

TEST_F(PowerBroadcast, EachResumeReachesTheWatchOnceWhoeverDeliversIt) {
    ASSERT_TRUE(power::deliver_resume());
    EXPECT_TRUE(ResumesReach(1));
    ResumeFromOutside();
    EXPECT_TRUE(ResumesReach(2));
}

TEST_F(PowerBroadcast, TheWatchRunsOnAThreadNamedForIt) {
    EXPECT_TRUE(kelvo_test::Until([] {
        auto names = kelvo_test::ThreadNames();
        return std::ranges::count(names, "resume watch") == 1;
    }));
}

TEST_F(PowerBroadcast, AMachinePoweredAnewCountsItsResumesFromNothing) {
    ASSERT_TRUE(power::deliver_resume());
    ASSERT_TRUE(ResumesReach(1));
    // Off and on again: no resume in that, and the first one of the new power-on is one.
    ASSERT_TRUE(platform::sim::power_off(machine_.dir()).ok);
    ASSERT_TRUE(platform::sim::power_on(machine_.dir()).ok);
    ResumeFromOutside();
    EXPECT_TRUE(ResumesReach(2));
    machine_.boot("default");
    ASSERT_TRUE(power::deliver_resume());
    EXPECT_TRUE(ResumesReach(3));
}

}  // namespace
