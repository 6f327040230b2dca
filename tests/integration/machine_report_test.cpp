// What the machine tells the programs beyond the processors' registers: why a processor was
// slowed, the fan and its own clock, and nothing made up where it cannot tell.
#include "platform/machine_report.h"

#include <gtest/gtest.h>

#include "platform/sim/controls.h"
#include "platform/sim/machine.h"
#include "support/program.h"
#include "support/temp_machine.h"
#include "support/until.h"

namespace {

TEST(MachineReport, AFreshNotebookWasSlowedByNothingAndReportsItsFanAndClock) {
    kelvo_test::TempMachine machine;
    auto reason = platform::machine_throttle_reason(0);
    EXPECT_EQ(reason.reason, "none");
    EXPECT_FALSE(reason.temperature_c);
    EXPECT_FALSE(reason.model_s);
    EXPECT_EQ(platform::machine_throttle_reason(2).reason, "unknown") << "no such processor";

    auto fan = platform::machine_fan();
    ASSERT_TRUE(fan);
    EXPECT_TRUE(fan->state == "off" || fan->state == "running") << fan->state;
    EXPECT_EQ(fan->levels, 2u) << "the default notebook's two levels";
    EXPECT_EQ(fan->level.has_value(), fan->state == "running");
    // The speed is the running level's, as kelvo-sim status tells it; none while off.
    EXPECT_EQ(fan->rpm.has_value(), fan->state == "running");
    if (fan->rpm) {
        EXPECT_TRUE(*fan->rpm == 4200u || *fan->rpm == 2600u) << *fan->rpm;
    }

    auto clock = platform::machine_clock_seconds();
    ASSERT_TRUE(clock);
    EXPECT_GE(*clock, 0);
    EXPECT_GE(*platform::machine_clock_seconds(), *clock) << "it never goes back";
}

TEST(MachineReport, AFailedFanAndNoFanAtAll) {
    kelvo_test::TempMachine failed(false);
    failed.boot_text(
        "[processor]\ncount = 2\n[thermal]\nambient_c = 35.0\n[fan]\nlevels_c_per_w = [1.36]\n"
        "failed = true\n"
        "[[thermal_zone]]\nname = \"\\\\_TZ.THRM\"\npassive_c = 90.0\nactive_c = [60.0]\n");
    auto fan = platform::machine_fan();
    ASSERT_TRUE(fan);
    EXPECT_EQ(fan->state, "failed");
    EXPECT_FALSE(fan->level);

    kelvo_test::TempMachine bare(false);
    bare.boot_text("[processor]\ncount = 2\n[thermal]\nsink_c_per_w = 0.0\n");
    EXPECT_FALSE(platform::machine_fan()) << "dies cooled straight by the air";
}

// What slowed a processor in its latest busy spell stays told once it idles; `busy` says
// whether that spell goes on.
TEST(MachineReport, TheLatestSpellTellsWhetherTheProcessorIsStillBusy) {
    kelvo_test::TempMachine machine(false);
    machine.boot_text("[power.ac]\nforced_throttle = 50\n", "forced");
    auto reason = [](std::uint32_t cpu) {
        platform::sim::processor_readings();  // moves the model on, as a poll's reading does
        return platform::machine_throttle_reason(cpu);
    };
    EXPECT_FALSE(reason(1).busy) << "idle since power-on";
    {
        kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine.dir().string()},
                                 {"100", "1"});
        ASSERT_TRUE(load.started());
        EXPECT_TRUE(kelvo_test::Until([&] {
            auto r = reason(1);
            return r.busy && r.reason == "forced throttle";
        }));
        EXPECT_FALSE(reason(0).busy) << "the other processor idles";
        EXPECT_EQ(reason(0).reason, "none");
    }  // the workload is ended
    EXPECT_TRUE(kelvo_test::Until([&] { return !reason(1).busy; }));
    EXPECT_EQ(reason(1).reason, "forced throttle") << "the spell's record stays to be read";
}

TEST(MachineReport, AMachineThatIsOffCannotTell) {
    kelvo_test::TempMachine machine;
    ASSERT_TRUE(platform::sim::power_off(machine.dir()).ok);
    EXPECT_EQ(platform::machine_throttle_reason(0).reason, "unknown");
    EXPECT_FALSE(platform::machine_throttle_reason(0).model_s);
    EXPECT_FALSE(platform::machine_fan());
    EXPECT_FALSE(platform::machine_clock_seconds());
}

}  // namespace
