// The system power policy levels of the power manager: a policy per power source, read and
// written whole, the current one by the source, the sizes it takes, the fault that fails the
// power manager's calls, and the forced throttle holding the processors down.
#include <gtest/gtest.h>

#include <vector>

#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/sim/controls.h"
#include "platform/sim/faults.h"
#include "platform/sim/machine.h"
#include "sim/state/le_words.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace power = platform::power;
using Record = std::vector<std::uint8_t>;

// An empty input is what makes the call a read, and the buffer has exactly the record's size
// because a longer or shorter one is refused. A failure is recorded without ending the test, so
// the caller then goes on with whatever the buffer holds.
Record Read(std::uint32_t level) {
    Record r(power::SystemPowerPolicySize);
    EXPECT_EQ(power::call_power_information(level, {}, r), power::STATUS_SUCCESS) << level;
    return r;
}

// The output is reset to a full record of zeros first, so bytes left from an earlier call cannot
// pass for this call's answer. The status is handed back unchecked, and it is the caller that
// asserts on it.
std::uint32_t Write(std::uint32_t level, const Record& in, Record& out) {
    out.assign(power::SystemPowerPolicySize, 0);
    return power::call_power_information(level, in, out);
}

using PowerPolicy = kelvo_test::MachineTest;

// No profile is booted here, so these are the defaults. What the table does not list is expected
// to be the same for both sources.
TEST_F(PowerPolicy, EachSourceHasANotebooksPolicy) {
    struct Case {
        std::uint32_t level;
        std::uint8_t fan, forced, minimum, dynamic, optimize;
        std::uint32_t video_timeout;
    } cases[] = {
        {power::SystemPowerPolicyAc, 100, 100, 50, power::PO_THROTTLE_ADAPTIVE, 0, 1200},
        {power::SystemPowerPolicyDc, 80, 100, 25, power::PO_THROTTLE_DEGRADE, 1, 300},
    };
    for (const auto& c : cases) {
        auto r = Read(c.level);
        EXPECT_EQ(sim::get32(r, power::SppRevision), 1u);
        EXPECT_EQ(r[power::SppFanThrottleTolerance], c.fan);
        EXPECT_EQ(r[power::SppForcedThrottle], c.forced);
        EXPECT_EQ(r[power::SppMinThrottle], c.minimum);
        EXPECT_EQ(r[power::SppDynamicThrottle], c.dynamic);
        EXPECT_EQ(r[power::SppOptimizeForPower], c.optimize);
        EXPECT_EQ(sim::get32(r, power::SppVideoTimeout), c.video_timeout);
        EXPECT_EQ(sim::get32(r, power::SppPowerButton + power::ApAction),
                  power::PowerActionShutdownOff);
        EXPECT_EQ(sim::get32(r, power::SppLidOpenWake), power::PowerSystemWorking);
        // Skips the first discharge level, so the two checks below look at the second entry of the
        // array: it must be enabled and must hibernate.
        std::size_t critical = power::SppDischargePolicy + power::SystemPowerLevelSize;
        EXPECT_EQ(r[critical + power::SplEnable], 1);
        EXPECT_EQ(sim::get32(r, critical + power::SplPowerPolicy + power::ApAction),
                  power::PowerActionHibernate);
    }
}

// A profile sets single fields per source and leaves the others at their defaults: AC gets a
// minimum throttle of 40 but keeps its fan tolerance of 100.
TEST_F(PowerPolicy, AProfileGivesTheThrottlingFields) {
    machine_.boot_text(
        "[power]\nsource = \"battery\"\n[power.ac]\nmin_throttle = 40\n"
        "[power.dc]\nforced_throttle = 90\nfan_throttle_tolerance = 60\ndynamic_throttle = 1\n",
        "policy");
    EXPECT_EQ(Read(power::SystemPowerPolicyAc)[power::SppMinThrottle], 40);
    EXPECT_EQ(Read(power::SystemPowerPolicyAc)[power::SppFanThrottleTolerance], 100)
        << "the default";
    auto dc = Read(power::SystemPowerPolicyDc);
    EXPECT_EQ(dc[power::SppForcedThrottle], 90);
    EXPECT_EQ(dc[power::SppFanThrottleTolerance], 60);
    EXPECT_EQ(dc[power::SppDynamicThrottle], power::PO_THROTTLE_CONSTANT);
    // Compares whole records. The profile starts the machine on battery, so the current policy is
    // the DC one without any switch of source.
    EXPECT_EQ(Read(power::SystemPowerPolicyCurrent), dc) << "on battery";
}

// A write is expected to do three things: echo the record in the output, replace the policy of the
// source it names, and show through the current level while that source is in use.
TEST_F(PowerPolicy, AWrittenRecordBecomesThePolicyAndComesBack) {
    auto ac = Read(power::SystemPowerPolicyAc);
    // Taken before the write, so that the later comparisons show the AC write did not reach the
    // battery policy.
    auto dc = Read(power::SystemPowerPolicyDc);
    ac[power::SppFanThrottleTolerance] = 70;
    ac[power::SppMinThrottle] = 30;
    Record out;
    ASSERT_EQ(Write(power::SystemPowerPolicyAc, ac, out), power::STATUS_SUCCESS);
    EXPECT_EQ(out, ac);
    EXPECT_EQ(Read(power::SystemPowerPolicyAc), ac);
    EXPECT_EQ(Read(power::SystemPowerPolicyDc), dc) << "the other source keeps its own";
    EXPECT_EQ(Read(power::SystemPowerPolicyCurrent), ac) << "on AC";
    // Switching the source writes no policy; it only changes which of the two stored records the
    // current level answers with.
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));
    EXPECT_EQ(Read(power::SystemPowerPolicyCurrent), dc) << "on battery";
    // Without an output the write still takes.
    ac[power::SppMinThrottle] = 20;
    // The value differs from the 30 written earlier, so reading 20 back can only come from this
    // call.
    EXPECT_EQ(power::call_power_information(power::SystemPowerPolicyAc, ac, {}),
              power::STATUS_SUCCESS);
    EXPECT_EQ(Read(power::SystemPowerPolicyAc)[power::SppMinThrottle], 20);
}

// Each write in the table carries a minimum throttle of 10 where the default is 50, so a record
// stored in spite of its error status would show in the comparison after the call.
TEST_F(PowerPolicy, WrongSizesAndRecordsAreRefusedAndChangeNothing) {
    const auto before = Read(power::SystemPowerPolicyAc);
    Record changed = before;
    changed[power::SppMinThrottle] = 10;
    Record wrong_revision = changed;
    // Only the revision sets this record apart from the changed one; 1 is the revision the
    // policies are read with.
    sim::put32(wrong_revision, power::SppRevision, 2);
    constexpr auto kSize = power::SystemPowerPolicySize;
    // An empty input makes the case a read. The out field is the size of the output buffer in
    // bytes, not its expected content.
    struct Case {
        const char* name;
        std::uint32_t level;
        Record in;
        std::size_t out;
        std::uint32_t status;
    } cases[] = {
        {"a short output",
         power::SystemPowerPolicyAc,
         {},
         kSize - 1,
         power::STATUS_BUFFER_TOO_SMALL},
        {"no output", power::SystemPowerPolicyAc, {}, 0, power::STATUS_BUFFER_TOO_SMALL},
        {"a long output",
         power::SystemPowerPolicyAc,
         {},
         kSize + 1,
         power::STATUS_INVALID_PARAMETER},
        {"a short write", power::SystemPowerPolicyAc, Record(changed.begin(), changed.end() - 1),
         kSize, power::STATUS_INVALID_PARAMETER},
        {"a long write", power::SystemPowerPolicyAc,
         [&] {
             // One byte too many: every field is still valid, so only the length can be the reason
             // for the refusal.
             Record r = changed;
             r.push_back(0);
             return r;
         }(),
         kSize, power::STATUS_INVALID_PARAMETER},
        {"a write with a short output", power::SystemPowerPolicyAc, changed, 8,
         power::STATUS_BUFFER_TOO_SMALL},
        {"another revision", power::SystemPowerPolicyAc, wrong_revision, kSize,
         power::STATUS_INVALID_PARAMETER},
        {"a write to the current policy", power::SystemPowerPolicyCurrent, changed, kSize,
         power::STATUS_INVALID_PARAMETER},
        {"a short current",
         power::SystemPowerPolicyCurrent,
         {},
         100,
         power::STATUS_BUFFER_TOO_SMALL},
        {"an unknown level", 77, {}, kSize, power::STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        Record out(c.out);
        EXPECT_EQ(power::call_power_information(c.level, c.in, out), c.status) << c.name;
        // The machine is on AC, where the current policy is the AC one, so this comparison would
        // also catch the write aimed at the current level.
        EXPECT_EQ(Read(power::SystemPowerPolicyAc), before) << c.name;
    }
}

// A fault is given as a number of failures and a number of calls to let through first. The test
// moves the failure along a sequence of three calls, then checks what counts as a call.
TEST_F(PowerPolicy, TheFaultFailsTheCallItCounts) {
    const auto policy = Read(power::SystemPowerPolicyAc);
    // A read, a write and a write again, as a policy refresh makes them; each in turn fails.
    for (int failing = 0; failing < 3; ++failing) {
        // One failure after the given number of good calls: with 1, the first call succeeds, the
        // second fails and the third succeeds.
        ASSERT_TRUE(sim::inject_power_fault(1, failing));
        Record out(power::SystemPowerPolicySize);
        // Elements of a braced list are evaluated from left to right, so each index is also the
        // order in which its call was made.
        std::uint32_t statuses[3] = {
            power::call_power_information(power::SystemPowerPolicyAc, {}, out),
            power::call_power_information(power::SystemPowerPolicyAc, policy, out),
            power::call_power_information(power::SystemPowerPolicyAc, policy, out)};
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(statuses[call],
                      call == failing ? power::STATUS_UNSUCCESSFUL : power::STATUS_SUCCESS)
                << "call " << call << " with call " << failing << " failing";
        // A fault that has delivered its failures is no longer reported, so the next round starts
        // without leftovers.
        EXPECT_FALSE(sim::call_fault(sim::Call::PowerPolicy)) << "used up";
    }
    // Every level counts, the processor ones too; a refused call does not.
    ASSERT_TRUE(sim::inject_power_fault(1, 1));
    // Room for two processors. With too little room the call would be refused, and a refused call
    // does not use up the fault.
    std::vector<std::uint8_t> info(2 * power::ProcessorPowerInformationSize);
    Record out(power::SystemPowerPolicySize), short_out(8);
    // With one call to let through, the refusal here leaves the count alone, the good read below
    // uses it up, and the processor call then takes the failure although it asks for a different
    // level.
    EXPECT_EQ(power::call_power_information(power::SystemPowerPolicyCurrent, {}, short_out),
              power::STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(power::call_power_information(power::SystemPowerPolicyCurrent, {}, out),
              power::STATUS_SUCCESS);
    EXPECT_EQ(power::call_power_information(power::ProcessorInformation, {}, info),
              power::STATUS_UNSUCCESSFUL);
    EXPECT_EQ(power::call_power_information(power::SystemPowerPolicyCurrent, {}, out),
              power::STATUS_SUCCESS);
    // Until cleared.
    ASSERT_TRUE(sim::inject_power_fault());
    // Injected without arguments, the fault has no limit on its failures; repeated calls keep
    // failing until the faults are cleared.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(power::call_power_information(power::SystemPowerPolicyDc, {}, out),
                  power::STATUS_UNSUCCESSFUL);
    sim::clear_faults();
    EXPECT_EQ(power::call_power_information(power::SystemPowerPolicyDc, {}, out),
              power::STATUS_SUCCESS);
}

// The forced throttle is a percentage of the top frequency, 2000 MHz here, and acts as a ceiling
// on what the processors run at.
TEST_F(PowerPolicy, TheForcedThrottleOfTheCurrentPolicyHoldsTheProcessorsDown) {
    // Takes a new reading at each use, of the first processor only, so it follows the policy
    // writes and source changes in between.
    auto mhz = [] { return sim::processor_readings().at(0).mhz; };
    ASSERT_EQ(mhz(), 1000u) << "idle: the lowest point, half the top";
    auto ac = Read(power::SystemPowerPolicyAc);
    // A quarter of 2000 MHz is 500, below the idle 1000, so the ceiling shows even though nothing
    // runs.
    ac[power::SppForcedThrottle] = 25;
    Record out;
    ASSERT_EQ(Write(power::SystemPowerPolicyAc, ac, out), power::STATUS_SUCCESS);
    EXPECT_EQ(mhz(), 500u) << "a quarter of the top point";
    std::vector<std::uint8_t> info(2 * power::ProcessorPowerInformationSize);
    ASSERT_EQ(power::call_power_information(power::ProcessorInformation, {}, info),
              power::STATUS_SUCCESS);
    // Byte 8 lies in the first processor's record. The reading and the power manager's answer have
    // to agree.
    EXPECT_EQ(sim::get32(info, 8), 500u) << "the current frequency the OS reports";
    // The battery policy still has its default of 100 percent, so the frequency returns to the
    // idle point while the AC record keeps its 25.
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));
    EXPECT_EQ(mhz(), 1000u) << "the battery policy does not throttle";
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::On));
    // Zero is accepted as a value but taken as one percent: 2000 MHz gives 20, not 0.
    ac[power::SppForcedThrottle] = 0;
    ASSERT_EQ(Write(power::SystemPowerPolicyAc, ac, out), power::STATUS_SUCCESS);
    EXPECT_EQ(mhz(), 20u) << "never stopped altogether: one percent";
}

}  // namespace
