// The power policies in force limit the processors' frequency: the current processor policy's
// dynamic throttle, capped by the current system policy's forced throttle. The OS reports the
// limit per processor, and a loaded processor runs at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/power_records.h"
#include "platform/sim/controls.h"
#include "platform/time.h"
#include "sim/state/le_words.h"
#include "support/program.h"
#include "support/temp_machine.h"
#include "support/until.h"

namespace {

namespace sim = platform::sim;
using kelvo_test::Until;
namespace power = platform::power;
using Bytes = std::vector<std::uint8_t>;

class FrequencyLimit : public ::testing::Test {
protected:
    FrequencyLimit() {
        // A notebook that stays far below TjMax under a full load: the Thermal Monitor never
        // lowers the frequency here.
        machine_.boot_text(
            "[thermal]\nambient_c = 30.0\nr_c_per_w = 2.0\nacceleration = 20.0\n"
            "sink_c_per_w = 0.0\ndynamic_w = 14.0\n",
            "cool");
    }
    // Reads a policy of the source, changes one byte and writes it back.
    static void Change(std::uint32_t level, std::size_t size, std::size_t at, std::uint8_t value) {
        Bytes r(size);
        ASSERT_EQ(power::call_power_information(level, {}, r), power::STATUS_SUCCESS) << level;
        r[at] = value;
        ASSERT_EQ(power::call_power_information(level, r, {}), power::STATUS_SUCCESS) << level;
    }
    static Bytes Information() {
        Bytes r(2 * power::ProcessorPowerInformationSize);
        EXPECT_EQ(power::call_power_information(power::ProcessorInformation, {}, r),
                  power::STATUS_SUCCESS);
        return r;
    }
    kelvo_test::TempMachine machine_;
};

TEST_F(FrequencyLimit, TheDynamicAndForcedThrottlesOfTheSourceLimitTheLoadedAndTheIdleProcessor) {
    kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()},
                             {"100", "1"});
    ASSERT_TRUE(load.started());
    // The workload needs a moment before its load shows on processor 1; processor 0 stays idle
    // throughout.
    ASSERT_TRUE(Until([] { return sim::processor_readings().at(1).load > 0.5; }));
    ASSERT_EQ(sim::processor_readings().at(1).mhz, 2000u) << "the top point under load";

    // The limit is the lower of two values, with 2000 MHz as the top point. Constant allows 1000,
    // degrade allows 1500 on battery but the full 2000 on AC, and the others allow 2000. The
    // forced throttle is a percentage of the top: on battery degrade with 60 gives 1200, below
    // 1500, while with 90 it would be 1800 and 1500 wins.
    struct Case {
        std::uint8_t dynamic;
        bool ac;
        std::uint8_t forced;
        std::uint32_t limit;
    } cases[] = {
        {power::PO_THROTTLE_NONE, true, 100, 2000},
        {power::PO_THROTTLE_ADAPTIVE, true, 100, 2000},
        {power::PO_THROTTLE_CONSTANT, true, 100, 1000},
        {power::PO_THROTTLE_DEGRADE, true, 100, 2000},
        {power::PO_THROTTLE_NONE, false, 100, 2000},
        {power::PO_THROTTLE_ADAPTIVE, false, 100, 2000},
        {power::PO_THROTTLE_CONSTANT, false, 100, 1000},
        {power::PO_THROTTLE_DEGRADE, false, 100, 1500},
        {power::PO_THROTTLE_ADAPTIVE, true, 40, 800},
        {power::PO_THROTTLE_DEGRADE, false, 60, 1200},
        {power::PO_THROTTLE_DEGRADE, false, 90, 1500},
        {power::PO_THROTTLE_CONSTANT, true, 75, 1000},
        {power::PO_THROTTLE_CONSTANT, false, 30, 600},
    };
    for (const auto& c : cases) {
        // The source is switched first and then both its policies are written, so nothing set by
        // an earlier case for the same source takes part.
        ASSERT_TRUE(sim::set_ac_power(c.ac ? sim::AcPower::On : sim::AcPower::Off));
        Change(c.ac ? power::ProcessorPowerPolicyAc : power::ProcessorPowerPolicyDc,
               power::ProcessorPowerPolicySize, power::PppDynamicThrottle, c.dynamic);
        Change(c.ac ? power::SystemPowerPolicyAc : power::SystemPowerPolicyDc,
               power::SystemPowerPolicySize, power::SppForcedThrottle, c.forced);
        std::string name = "dynamic " + std::to_string(c.dynamic) +
                           (c.ac ? " on AC" : " on battery") + ", forced " +
                           std::to_string(c.forced);
        auto info = Information();
        // The limit holds for both processors, whether loaded or idle.
        for (std::uint32_t cpu = 0; cpu < 2; ++cpu)
            EXPECT_EQ(
                sim::get32(info, cpu * power::ProcessorPowerInformationSize + power::PpiMhzLimit),
                c.limit)
                << name << ", processor " << cpu;
        // A busy host can starve the workload for a moment: the loaded processor is looked at
        // while its load shows.
        EXPECT_TRUE(Until([&] {
            // Load and frequency come from one reading, so a moment without load cannot be taken
            // for a wrong frequency.
            auto r = sim::processor_readings().at(1);
            auto now = Information();
            return r.load > 0.5 && r.mhz == c.limit &&
                   sim::get32(now, power::ProcessorPowerInformationSize + power::PpiCurrentMhz) ==
                       c.limit;
        })) << name
            << ": the loaded processor runs at the limit, not "
            << sim::processor_readings().at(1).mhz;
        // The idle processor rests at 1000 MHz unless the limit is lower: a limit of 1200 leaves
        // it at 1000, one of 600 takes it down to 600.
        EXPECT_EQ(sim::processor_readings().at(0).mhz, std::min(1000u, c.limit))
            << name << ": the idle one at its lowest point";
    }
}

TEST_F(FrequencyLimit, OnlyThePoliciesOfTheSourceInForceCount) {
    // Constant and a quarter on battery; AC keeps its adaptive policy at the top point.
    Change(power::ProcessorPowerPolicyDc, power::ProcessorPowerPolicySize,
           power::PppDynamicThrottle, power::PO_THROTTLE_CONSTANT);
    // A quarter of 2000 is 500, below the 1000 of the constant throttle, so the forced value
    // decides on battery.
    Change(power::SystemPowerPolicyDc, power::SystemPowerPolicySize, power::SppForcedThrottle, 25);
    // Processor 0's record comes first, so the field's offset alone finds its limit.
    auto limit = [] { return sim::get32(Information(), power::PpiMhzLimit); };
    // Writing the battery's policies while on AC must not touch the limit in force.
    EXPECT_EQ(limit(), 2000u) << "on AC";
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));
    EXPECT_EQ(limit(), 500u) << "on battery";
    // The idle processor follows too, as 500 lies below its usual lowest point.
    EXPECT_EQ(sim::processor_readings().at(0).mhz, 500u);
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::On));
    EXPECT_EQ(limit(), 2000u) << "on AC again";
    EXPECT_EQ(sim::processor_readings().at(0).mhz, 1000u);
}

TEST_F(FrequencyLimit, TheDefaultBatteryPolicyDegrades) {
    // The current policy is that of the source in use, so the switch has to come before the read.
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));
    Bytes current(power::ProcessorPowerPolicySize);
    ASSERT_EQ(power::call_power_information(power::ProcessorPowerPolicyCurrent, {}, current),
              power::STATUS_SUCCESS);
    EXPECT_EQ(current[power::PppDynamicThrottle], power::PO_THROTTLE_DEGRADE);
    // Three quarters of 2000 MHz, with nothing changed in the policies beforehand.
    EXPECT_EQ(sim::get32(Information(), power::PpiMhzLimit), 1500u)
        << "three quarters of the top point";
}

}  // namespace
