// The simulated processors heat under the workload program that really runs on them, engage
// their Thermal Monitor at TjMax, and cool when it ends.
#include <gtest/gtest.h>

#include "platform/sim/controls.h"
#include "platform/time.h"
#include "support/program.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;

class ThermalModel : public ::testing::Test {
protected:
    ThermalModel() {
        // A hot notebook, its model running 20 times faster than the clock.
        auto profile = sim::parse_profile(
            "[thermal]\nidle_c = 40.0\nambient_c = 35.0\nr_c_per_w = 6.0\nc_j_per_c = 0.5\nacceleration = 20.0\n", "hot");
        EXPECT_TRUE(profile.profile) << profile.error;
        EXPECT_TRUE(sim::boot(machine_.dir(), *profile.profile).ok);
    }
    sim::ProcessorReadings Cpu(std::uint32_t n) { return sim::processor_readings().at(n); }
    // Waits (bounded) for `condition` on the model.
    template <class F>
    bool Until(F condition) {
        for (int i = 0; i < 1000; ++i) {
            if (condition()) return true;
            platform::time::sleep_ms(10);
        }
        return false;
    }
    kelvo_test::TempMachine machine_;
};

TEST_F(ThermalModel, AnIdleProcessorSettlesNearItsIdleTemperature) {
    EXPECT_TRUE(Until([&] { return Cpu(0).temperature_c < 45.0 && Cpu(0).temperature_c > 43.0; }));  // 35 + 1.5 W * 6
    EXPECT_EQ(Cpu(0).idle_state, 2u);
    EXPECT_EQ(Cpu(0).mhz, 1000u);
    EXPECT_FALSE(Cpu(0).thermal_monitor_active);
}

TEST_F(ThermalModel, AFullLoadHeatsItsOwnProcessorToTjMaxAndTheThermalMonitorEngages) {
    kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()}, {"100", "1"});
    ASSERT_TRUE(load.started());
    EXPECT_TRUE(Until([&] { return Cpu(1).load > 0.5; }));
    ASSERT_EQ(Cpu(1).workloads.size(), 1u);
    EXPECT_EQ(Cpu(1).workloads[0], std::to_string(load.pid()) + " (level 100)");
    EXPECT_TRUE(Cpu(0).workloads.empty());
    EXPECT_TRUE(Until([&] { return Cpu(1).thermal_monitor_active; })) << Cpu(1).temperature_c;
    auto hot = Cpu(1);
    EXPECT_GE(hot.temperature_c, 95.0);
    EXPECT_EQ(hot.idle_state, 0u);
    EXPECT_EQ(hot.mhz, 1000u) << "the Thermal Monitor's lower operating point";
    EXPECT_LT(Cpu(0).temperature_c, 50.0) << "the other processor runs nothing";
    EXPECT_LT(Cpu(0).load, 0.05);

    load.signal(SIGKILL);
    load.wait(5000);
    EXPECT_TRUE(Until([&] { return Cpu(1).temperature_c < 60.0; }));
    EXPECT_FALSE(Cpu(1).thermal_monitor_active);
    EXPECT_EQ(Cpu(1).mhz, 1000u);
}

TEST_F(ThermalModel, AWorkloadCountsFromItsStartEvenWhenNobodyLookedWhileItRan) {
    EXPECT_LT(Cpu(0).load, 0.05);
    kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()}, {"100", "0"});
    ASSERT_TRUE(load.started());
    platform::time::sleep_ms(1500);  // unobserved, as between a test's level start and its end
    auto seen = Cpu(0);
    // Its share of the core, however busy the host is, and not the idle reading of before.
    EXPECT_GT(seen.load, 0.05) << "the first look already sees the busy time";
    EXPECT_EQ(seen.idle_state, 0u);
    EXPECT_GT(seen.temperature_c, 46.0);
}

TEST_F(ThermalModel, APinnedReadingWinsOverTheModel) {
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Dts, 12));
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Frequency, 1667));
    auto r = Cpu(0);
    EXPECT_EQ(r.readout, 12u);
    EXPECT_EQ(r.mhz, 1667u);
    EXPECT_EQ(r.forced.size(), 2u);
    sim::clear_forced_readings();
    EXPECT_EQ(Cpu(0).mhz, 1000u);
    EXPECT_FALSE(sim::force_reading(5, sim::Reading::Dts, 1)) << "no such processor";
}

}  // namespace
