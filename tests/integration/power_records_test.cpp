// The power manager's read-only records (capabilities, battery state, power information,
// administrator policy, the current processor policy), the processor policies per source, the
// per-processor information and the power fault aimed at one level.
#include <gtest/gtest.h>

#include <vector>

#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/power_records.h"
#include "platform/sim/controls.h"
#include "platform/sim/faults.h"
#include "sim/state/le_words.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace power = platform::power;
using Bytes = std::vector<std::uint8_t>;

// A fill value other than zero, so that a byte the call set to zero can be told from one it never
// wrote.
constexpr std::uint8_t kUntouched = 0xEE;

// The size must be the level's exact record size. A field the call left out comes back as 0xEE
// bytes and fails its check, where a buffer of zeros might have hidden it.
Bytes Read(std::uint32_t level, std::size_t size) {
    Bytes r(size, kUntouched);
    EXPECT_EQ(power::call_power_information(level, {}, r), power::STATUS_SUCCESS)
        << "level " << level;
    return r;
}

// The record's words are read as unsigned. A discharge rate of -15000 arrives as 0xFFFFC568, and
// the cast turns it back into the negative number.
std::int32_t Signed(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(sim::get32(b, at));
}

using PowerRecords = kelvo_test::MachineTest;

// These levels accept no input, not even one of the record's own size, and no output size but the
// exact one. Too little room and too much room give different statuses, which callers can rely on.
TEST_F(PowerRecords, EachReadOnlyLevelTakesNoInputAndExactlyItsRecord) {
    struct Level {
        // The sizes are plain numbers here, while the other tests pass the header's constants, so
        // a constant that drifted from the record layout would make those tests fail.
        std::uint32_t level;
        std::size_t size;
    } levels[] = {
        {power::SystemPowerCapabilities, 76},     {power::SystemBatteryState, 32},
        {power::SystemPowerInformation, 16},      {power::AdministratorPowerPolicy, 24},
        {power::ProcessorPowerPolicyCurrent, 76},
    };
    for (const auto& l : levels) {
        // Built inside the loop because the sizes depend on the level. For the 32-byte battery
        // state, 31 bytes are too small, 33 are invalid and 32 succeed.
        struct Call {
            const char* name;
            std::size_t in, out;
            std::uint32_t status;
        } calls[] = {
            {"no output", 0, 0, power::STATUS_BUFFER_TOO_SMALL},
            {"a short output", 0, l.size - 1, power::STATUS_BUFFER_TOO_SMALL},
            {"a long output", 0, l.size + 1, power::STATUS_INVALID_PARAMETER},
            {"an input", l.size, l.size, power::STATUS_INVALID_PARAMETER},
            {"the record", 0, l.size, power::STATUS_SUCCESS},
        };
        for (const auto& c : calls) {
            Bytes in(c.in, 0), out(c.out, kUntouched);
            EXPECT_EQ(power::call_power_information(l.level, in, out), c.status)
                << l.level << ": " << c.name;
            if (c.status != power::STATUS_SUCCESS) {
                // A refused call leaves the buffer byte for byte as it was, even when the output
                // is only one byte short and most of the record would have fitted.
                EXPECT_EQ(out, Bytes(c.out, kUntouched))
                    << l.level << ": " << c.name << " writes nothing";
            }
        }
    }
}

// Describes the default machine: lid, buttons, thermal control and one battery, with processor
// throttling between 50 and 100 percent.
TEST_F(PowerRecords, TheCapabilitiesAreANotebooks) {
    auto c = Read(power::SystemPowerCapabilities, power::SystemPowerCapabilitiesSize);
    // These are one-byte flags, so they are indexed directly; the wider fields further down are
    // read as 32-bit words.
    for (auto at : {power::SpcPowerButtonPresent, power::SpcSleepButtonPresent,
                    power::SpcLidPresent, power::SpcHiberFilePresent, power::SpcThermalControl,
                    power::SpcProcessorThrottle, power::SpcSystemBatteriesPresent})
        EXPECT_EQ(c[at], 1) << "offset " << at;
    EXPECT_EQ(c[power::SpcApmPresent], 0);
    EXPECT_EQ(c[power::SpcUpsPresent], 0);
    EXPECT_EQ(c[power::SpcBatteriesAreShortTerm], 0);
    EXPECT_EQ(c[power::SpcProcessorMinThrottle], 50);
    EXPECT_EQ(c[power::SpcProcessorMaxThrottle], 100);
    // The same 45000 that the battery state gives as the full capacity by default.
    EXPECT_EQ(sim::get32(c, power::SpcBatteryScale + power::BrsCapacity), 45000u) << "mWh";
    // Steps over one scale entry to the second, whose zero capacity marks it as unused.
    EXPECT_EQ(sim::get32(c, power::SpcBatteryScale + power::BatteryScaleSize + power::BrsCapacity),
              0u)
        << "one scale entry";
    EXPECT_EQ(sim::get32(c, power::SpcDefaultLowLatencyWake), power::PowerSystemUnspecified);
}

// One profile list of sleep states drives fields in two records. Hibernation follows S4, the wake
// fields take the deepest of S1 to S3, and the lightest sleep state gives the device wake state
// and the administrator's minimum. The administrator's maximum is the deepest, with S4 counting as
// hibernate. S5 alone leaves all of these unspecified.
TEST_F(PowerRecords, TheSleepStatesTheMinimumThrottleAndTheBatteryComeFromTheProfile) {
    struct Case {
        const char* power;
        // One flag per state, S1 at index 0 to S5 at index 4. The list [2, 1] gives 1, 1, 0, 0, 0,
        // so the order in the profile does not matter.
        std::uint8_t s[5];
        std::uint8_t hibernation;
        // For [2, 1] these are S2, S1, S1 and S2: the deepest for wake, the lightest for device
        // wake and minimum sleep, the deepest again for maximum sleep.
        std::uint32_t wake, device_wake, min_sleep, max_sleep;
        std::uint8_t min_throttle, batteries;
    } cases[] = {
        {"",
         {1, 0, 1, 1, 1},
         1,
         power::PowerSystemSleeping3,
         power::PowerSystemSleeping1,
         power::PowerSystemSleeping1,
         power::PowerSystemHibernate,
         50,
         1},
        {"sleep_states = []\n",
         {0, 0, 0, 0, 0},
         0,
         power::PowerSystemUnspecified,
         power::PowerSystemUnspecified,
         power::PowerSystemUnspecified,
         power::PowerSystemUnspecified,
         50,
         1},
        {"sleep_states = [2, 1]\nprocessor_min_throttle = 30\nbattery = false\n",
         {1, 1, 0, 0, 0},
         0,
         power::PowerSystemSleeping2,
         power::PowerSystemSleeping1,
         power::PowerSystemSleeping1,
         power::PowerSystemSleeping2,
         30,
         0},
        {"sleep_states = [3, 4, 5]\n",
         {0, 0, 1, 1, 1},
         1,
         power::PowerSystemSleeping3,
         power::PowerSystemSleeping3,
         power::PowerSystemSleeping3,
         power::PowerSystemHibernate,
         50,
         1},
        {"sleep_states = [5]\n",
         {0, 0, 0, 0, 1},
         0,
         power::PowerSystemUnspecified,
         power::PowerSystemUnspecified,
         power::PowerSystemUnspecified,
         power::PowerSystemUnspecified,
         50,
         1},
    };
    for (const auto& c : cases) {
        // Every case boots again with its own lines under the power section, so nothing carries
        // over from the case before. The empty case boots with the defaults.
        machine_.boot_text(std::string("[power]\n") + c.power);
        auto caps = Read(power::SystemPowerCapabilities, power::SystemPowerCapabilitiesSize);
        // Relies on the five state flags lying in consecutive bytes from the S1 offset.
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(caps[power::SpcSystemS1 + s], c.s[s]) << c.power << "S" << s + 1;
        EXPECT_EQ(caps[power::SpcHiberFilePresent], c.hibernation) << c.power;
        // AC power, the lid and the clock can all wake the machine from the same deepest state.
        for (auto at : {power::SpcAcOnLineWake, power::SpcSoftLidWake, power::SpcRtcWake})
            EXPECT_EQ(sim::get32(caps, at), c.wake) << c.power << "offset " << at;
        EXPECT_EQ(sim::get32(caps, power::SpcMinDeviceWakeState), c.device_wake) << c.power;
        EXPECT_EQ(caps[power::SpcProcessorMinThrottle], c.min_throttle) << c.power;
        EXPECT_EQ(caps[power::SpcSystemBatteriesPresent], c.batteries) << c.power;
        // Read from the same boot as the capabilities, because its sleep limits have to match the
        // states found there.
        auto admin = Read(power::AdministratorPowerPolicy, power::AdministratorPowerPolicySize);
        EXPECT_EQ(sim::get32(admin, power::AppMinSleep), c.min_sleep) << c.power;
        EXPECT_EQ(sim::get32(admin, power::AppMaxSleep), c.max_sleep) << c.power;
        // The timeout limits do not depend on the sleep states: zero to the largest 32-bit value
        // leaves the whole range open in every case.
        EXPECT_EQ(sim::get32(admin, power::AppMinVideoTimeout), 0u);
        EXPECT_EQ(sim::get32(admin, power::AppMaxVideoTimeout), 0xFFFFFFFFu) << "no limit";
        EXPECT_EQ(sim::get32(admin, power::AppMaxSpindownTimeout), 0xFFFFFFFFu) << "no limit";
    }
}

// The battery state and the power status are two views of one battery, so each case checks both.
// Remaining capacity is the percentage of the full one: 40 percent of 45000 is 18000. The two
// alerts sit at 10 and 3 percent of the full capacity, 4500 and 1350, and move with it: 60000
// gives 6000 and 1800.
TEST_F(PowerRecords, TheBatteryStateAndThePowerStatusFollowThePowerSource) {
    // Expected whenever the battery is not discharging, both on AC and without a battery, since
    // there is no time to run out.
    constexpr std::uint32_t kUnknown = power::BatteryUnknownTime;
    struct Case {
        const char* power;
        bool ac;
        std::uint8_t present, charging, discharging;
        std::uint32_t max, remaining;
        // In mW, positive while charging and negative while discharging. It is 0 for a full
        // battery on AC, which does neither.
        std::int32_t rate;
        // Seconds left at the discharge rate: 18000 mWh at 15000 mW last 1.2 hours, which is 4320;
        // the full 45000 last 3 hours, which is 10800.
        std::uint32_t estimated, alert1, alert2;
        // The flag is 1 for high, 2 for low, 4 for critical, 8 for charging and 128 for no
        // battery. At 40 percent on battery none applies and it is 0. A percentage of 255 means
        // unknown.
        std::uint8_t flag, percent;
    } cases[] = {
        {"", true, 1, 0, 0, 45000, 45000, 0, kUnknown, 4500, 1350, 1, 100},
        {"", false, 1, 0, 1, 45000, 45000, -15000, 10800, 4500, 1350, 1, 100},
        {"battery_percent = 40\n", true, 1, 1, 0, 45000, 18000, 20000, kUnknown, 4500, 1350, 8, 40},
        {"battery_percent = 40\n", false, 1, 0, 1, 45000, 18000, -15000, 4320, 4500, 1350, 0, 40},
        {"battery_percent = 20\nbattery_capacity_mwh = 60000\n", false, 1, 0, 1, 60000, 12000,
         -15000, 2880, 6000, 1800, 2, 20},
        {"battery_percent = 4\n", false, 1, 0, 1, 45000, 1800, -15000, 432, 4500, 1350, 4, 4},
        {"battery = false\n", true, 0, 0, 0, 0, 0, 0, kUnknown, 0, 0, 128, 255},
    };
    for (const auto& c : cases) {
        machine_.boot_text(std::string("[power]\n") + c.power);
        // Set after the boot, because a boot can choose the source itself from the profile.
        ASSERT_TRUE(sim::set_ac_power(c.ac ? sim::AcPower::On : sim::AcPower::Off));
        std::string name = std::string(c.power) + (c.ac ? "on AC" : "on battery");
        auto b = Read(power::SystemBatteryState, power::SystemBatteryStateSize);
        EXPECT_EQ(b[power::SbsAcOnLine], c.ac ? 1 : 0) << name;
        EXPECT_EQ(b[power::SbsBatteryPresent], c.present) << name;
        EXPECT_EQ(b[power::SbsCharging], c.charging) << name;
        EXPECT_EQ(b[power::SbsDischarging], c.discharging) << name;
        EXPECT_EQ(sim::get32(b, power::SbsMaxCapacity), c.max) << name;
        EXPECT_EQ(sim::get32(b, power::SbsRemainingCapacity), c.remaining) << name;
        // The only field of the record here that can be negative, hence the signed read.
        EXPECT_EQ(Signed(b, power::SbsRate), c.rate) << name;
        EXPECT_EQ(sim::get32(b, power::SbsEstimatedTime), c.estimated) << name;
        EXPECT_EQ(sim::get32(b, power::SbsDefaultAlert1), c.alert1) << name;
        EXPECT_EQ(sim::get32(b, power::SbsDefaultAlert2), c.alert2) << name;
        auto status = power::get_system_power_status();
        // Ends the test if there is no status, because the checks below dereference it.
        ASSERT_TRUE(status) << name;
        EXPECT_EQ(status->ACLineStatus, c.ac ? 1 : 0) << name;
        EXPECT_EQ(status->BatteryFlag, c.flag) << name;
        EXPECT_EQ(status->BatteryLifePercent, c.percent) << name;
        // The same expected number as in the battery state above, so the two calls cannot disagree
        // on the time left.
        EXPECT_EQ(status->BatteryLifeTime, c.estimated) << name;
    }
}

// In these cases the time remaining depends only on the source, 0 on AC and 1200 on battery, and
// the cooling mode only on the profile, active unless it says passive.
TEST_F(PowerRecords, ThePowerInformationGivesTheIdleTimerOfThePolicyAndTheCoolingMode) {
    struct Case {
        const char* power;
        bool ac;
        std::uint32_t time_remaining;
        std::uint8_t cooling;
    } cases[] = {
        {"", true, 0, power::PO_TZ_ACTIVE},
        {"", false, 1200, power::PO_TZ_ACTIVE},
        {"cooling_mode = \"passive\"\n", true, 0, power::PO_TZ_PASSIVE},
        {"cooling_mode = \"active\"\n", false, 1200, power::PO_TZ_ACTIVE},
    };
    for (const auto& c : cases) {
        machine_.boot_text(std::string("[power]\n") + c.power);
        ASSERT_TRUE(sim::set_ac_power(c.ac ? sim::AcPower::On : sim::AcPower::Off));
        auto info = Read(power::SystemPowerInformation, power::SystemPowerInformationSize);
        EXPECT_EQ(sim::get32(info, power::SpiMaxIdlenessAllowed), 50u)
            << "the policy's idle sensitivity";
        EXPECT_EQ(sim::get32(info, power::SpiIdleness), 100u) << "nothing runs";
        EXPECT_EQ(sim::get32(info, power::SpiTimeRemaining), c.time_remaining) << c.power << c.ac;
        EXPECT_EQ(info[power::SpiCoolingMode], c.cooling) << c.power;
        // The bytes after the cooling mode fill up the 16-byte record. Since Read fills the buffer
        // with 0xEE, a zero here shows that the call wrote them.
        for (std::size_t spare = power::SpiCoolingMode + 1;
             spare < power::SystemPowerInformationSize; ++spare)
            EXPECT_EQ(info[spare], 0) << "spare byte " << spare;
    }
}

// Processor policies are kept per source in the same way as the system policies, and are read and
// written as whole records.
TEST_F(PowerRecords, EachSourceHasAProcessorPolicyAndTheCurrentOneFollowsTheSource) {
    // Only the battery policy is given a throttle, so the two records differ and the current level
    // can be told apart. The machine starts on AC.
    machine_.boot_text("[power.dc]\ndynamic_throttle = 1\n");
    auto ac = Read(power::ProcessorPowerPolicyAc, power::ProcessorPowerPolicySize);
    auto dc = Read(power::ProcessorPowerPolicyDc, power::ProcessorPowerPolicySize);
    EXPECT_EQ(ac[power::PppDynamicThrottle], power::PO_THROTTLE_ADAPTIVE) << "the default";
    EXPECT_EQ(dc[power::PppDynamicThrottle], power::PO_THROTTLE_CONSTANT) << "the profile's";
    // Both sources must have the same idle-state table; only the dynamic throttle was set apart.
    for (const auto& p : {ac, dc}) {
        EXPECT_EQ(sim::get32(p, power::PppRevision), 1u);
        EXPECT_EQ(sim::get32(p, power::PppFlags), 0u);
        EXPECT_EQ(sim::get32(p, power::PppPolicyCount), 3u);
        // The first idle state only promotes; the last only demotes.
        EXPECT_EQ(sim::get32(p, power::PppPolicy + power::PolicyFlags),
                  power::PolicyAllowPromotion);
        // Two entries past the first is the third and last of the policies counted above.
        EXPECT_EQ(sim::get32(p, power::PppPolicy + 2 * power::PolicyInfoSize + power::PolicyFlags),
                  power::PolicyAllowDemotion);
        // Reads one field twice, by a plain byte offset and by the named ones, so that the names
        // are held to the record's layout.
        EXPECT_EQ(sim::get32(p, 20), sim::get32(p, power::PppPolicy + power::PolicyDemoteLimit))
            << "the first entry's demote limit sits at byte 20";
    }
    EXPECT_EQ(Read(power::ProcessorPowerPolicyCurrent, power::ProcessorPowerPolicySize), ac)
        << "on AC";
    ASSERT_TRUE(sim::set_ac_power(sim::AcPower::Off));
    EXPECT_EQ(Read(power::ProcessorPowerPolicyCurrent, power::ProcessorPowerPolicySize), dc)
        << "on battery";

    // A written record is the source's policy from then on, and comes back out.
    dc[power::PppDynamicThrottle] = power::PO_THROTTLE_NONE;
    // A second change, inside the first idle-state entry, so the round trip covers the nested
    // table and not just the throttle byte.
    sim::put32(dc, power::PppPolicy + power::PolicyDemoteLimit, 321);
    Bytes out(power::ProcessorPowerPolicySize);
    // The machine is on battery at this point, so the write must also show at once through the
    // current level.
    ASSERT_EQ(power::call_power_information(power::ProcessorPowerPolicyDc, dc, out),
              power::STATUS_SUCCESS);
    EXPECT_EQ(out, dc);
    EXPECT_EQ(Read(power::ProcessorPowerPolicyCurrent, power::ProcessorPowerPolicySize), dc);
    EXPECT_EQ(Read(power::ProcessorPowerPolicyAc, power::ProcessorPowerPolicySize), ac)
        << "the other keeps its own";
}

// A processor policy is stored only if its sizes, its revision, its number of idle-state policies
// and its throttle value all pass. The AC policy is read again after each refusal.
TEST_F(PowerRecords, AProcessorPolicyWriteIsCheckedBeforeItTakes) {
    const auto before = Read(power::ProcessorPowerPolicyAc, power::ProcessorPowerPolicySize);
    // Gives a fresh copy of the original with one field changed, either a 32-bit word or a single
    // byte. Each case therefore has a single fault, and the cases do not build on each other.
    auto with = [&](std::size_t at, std::uint32_t value, bool word) {
        Bytes r = before;
        if (word)
            sim::put32(r, at, value);
        else
            r[at] = static_cast<std::uint8_t>(value);
        return r;
    };
    constexpr auto kSize = power::ProcessorPowerPolicySize;
    // The out field is the size of the output buffer. The cases with a bad output size or level
    // carry a valid change of the throttle to 1, so a record stored by mistake would differ from
    // the original.
    struct Case {
        const char* name;
        std::uint32_t level;
        Bytes in;
        std::size_t out;
        std::uint32_t status;
    } cases[] = {
        {"another revision", power::ProcessorPowerPolicyAc, with(power::PppRevision, 2, true),
         kSize, power::STATUS_INVALID_PARAMETER},
        {"four idle-state policies", power::ProcessorPowerPolicyAc,
         with(power::PppPolicyCount, 4, true), kSize, power::STATUS_INVALID_PARAMETER},
        {"an unknown dynamic throttle", power::ProcessorPowerPolicyAc,
         with(power::PppDynamicThrottle, 4, false), kSize, power::STATUS_INVALID_PARAMETER},
        {"a short record", power::ProcessorPowerPolicyAc, Bytes(before.begin(), before.end() - 1),
         kSize, power::STATUS_INVALID_PARAMETER},
        {"a short output", power::ProcessorPowerPolicyAc, with(power::PppDynamicThrottle, 1, false),
         kSize - 1, power::STATUS_BUFFER_TOO_SMALL},
        {"a long output", power::ProcessorPowerPolicyAc, with(power::PppDynamicThrottle, 1, false),
         kSize + 1, power::STATUS_INVALID_PARAMETER},
        {"a write to the current policy", power::ProcessorPowerPolicyCurrent,
         with(power::PppDynamicThrottle, 1, false), kSize, power::STATUS_INVALID_PARAMETER},
        {"a read without output",
         power::ProcessorPowerPolicyAc,
         {},
         0,
         power::STATUS_BUFFER_TOO_SMALL},
    };
    for (const auto& c : cases) {
        Bytes out(c.out);
        EXPECT_EQ(power::call_power_information(c.level, c.in, out), c.status) << c.name;
        // The machine is on AC, so this would also reveal a write that went through the current
        // level.
        EXPECT_EQ(Read(power::ProcessorPowerPolicyAc, kSize), before) << c.name;
    }
    // A write needs no output.
    auto constant = with(power::PppDynamicThrottle, power::PO_THROTTLE_CONSTANT, false);
    // Leaving out the output is fine for a write, whereas the read without output in the table is
    // refused as too small.
    EXPECT_EQ(power::call_power_information(power::ProcessorPowerPolicyAc, constant, {}),
              power::STATUS_SUCCESS);
    EXPECT_EQ(Read(power::ProcessorPowerPolicyAc, kSize), constant);
}

// Unlike the fixed records, this level takes more room than it needs: the output must hold at
// least one record per processor, and 32 slots for 2 processors succeed where 1 slot fails.
TEST_F(PowerRecords, ProcessorInformationNeedsRoomForEveryProcessor) {
    constexpr auto kRecord = power::ProcessorPowerInformationSize;
    struct Case {
        std::uint32_t processors;
        std::size_t slots;
        std::uint32_t status;
    } cases[] = {
        {2, 1, power::STATUS_BUFFER_TOO_SMALL}, {2, 2, power::STATUS_SUCCESS},
        {2, 32, power::STATUS_SUCCESS},         {4, 2, power::STATUS_BUFFER_TOO_SMALL},
        {4, 4, power::STATUS_SUCCESS},          {1, 2, power::STATUS_SUCCESS},
    };
    for (const auto& c : cases) {
        // The number of processors comes from the profile, so each case boots a machine of its
        // own.
        machine_.boot_text("[processor]\ncount = " + std::to_string(c.processors) + "\n");
        Bytes out(c.slots * kRecord, kUntouched);
        ASSERT_EQ(power::call_power_information(power::ProcessorInformation, {}, out), c.status)
            << c.processors << " processors, " << c.slots << " slots";
        if (c.status != power::STATUS_SUCCESS) {
            // There is no partial answer: 4 processors with 2 slots leave both slots untouched,
            // though two records would have fitted.
            EXPECT_EQ(out, Bytes(c.slots * kRecord, kUntouched)) << "nothing written";
            continue;
        }
        // Records lie one after another in processor order, each carrying its own number. An idle
        // processor runs at half its top of 2000 MHz and sits in idle state 2, the deepest one.
        for (std::uint32_t i = 0; i < c.processors; ++i) {
            std::size_t at = i * kRecord;
            EXPECT_EQ(sim::get32(out, at + power::PpiNumber), i);
            EXPECT_EQ(sim::get32(out, at + power::PpiMaxMhz), 2000u);
            EXPECT_EQ(sim::get32(out, at + power::PpiCurrentMhz), 1000u) << "idle";
            EXPECT_EQ(sim::get32(out, at + power::PpiMhzLimit), 2000u);
            EXPECT_EQ(sim::get32(out, at + power::PpiMaxIdleState), 2u);
            EXPECT_EQ(sim::get32(out, at + power::PpiCurrentIdleState), 2u);
        }
        if (c.slots > c.processors) {
            // The first byte after the last record keeps its fill. The call does not clear the
            // rest, so a caller has to know the number of processors.
            EXPECT_EQ(out[c.processors * kRecord], kUntouched) << "the spare room stays";
        }
    }
    // The last case left a machine with one processor, so four slots are plenty and the refusal
    // comes from the input alone.
    Bytes in(4), out(4 * kRecord);
    EXPECT_EQ(power::call_power_information(power::ProcessorInformation, in, out),
              power::STATUS_INVALID_PARAMETER);
}

// A fault aimed at a level ignores calls to other levels: they neither fail nor use up its count.
// There is one power fault at a time, and a new injection takes the place of the one before.
TEST_F(PowerRecords, ALevelFaultFailsOnlyTheCallsOfItsLevel) {
    // Reads with a buffer of its own and returns just the status, since the content does not
    // matter here.
    auto call = [](std::uint32_t level, std::size_t size) {
        Bytes out(size);
        return power::call_power_information(level, {}, out);
    };
    // Fails one call after letting one through. Of the battery state calls below, the refused one
    // is not counted, the next succeeds, the one after that fails and the last succeeds. The other
    // levels in between change nothing.
    ASSERT_TRUE(sim::inject_power_level_fault(power::SystemBatteryState, 1, 1));
    ASSERT_TRUE(sim::call_fault(sim::Call::PowerPolicy));
    // The pending fault can be inspected, including the level it is aimed at.
    EXPECT_EQ(sim::call_fault(sim::Call::PowerPolicy)->level, power::SystemBatteryState);
    EXPECT_EQ(call(power::SystemBatteryState, 8), power::STATUS_BUFFER_TOO_SMALL)
        << "refused: not counted";
    EXPECT_EQ(call(power::SystemPowerCapabilities, power::SystemPowerCapabilitiesSize),
              power::STATUS_SUCCESS);
    EXPECT_EQ(call(power::SystemBatteryState, power::SystemBatteryStateSize), power::STATUS_SUCCESS)
        << "the one after";
    EXPECT_EQ(call(power::SystemPowerPolicyAc, power::SystemPowerPolicySize),
              power::STATUS_SUCCESS);
    EXPECT_EQ(call(power::SystemBatteryState, power::SystemBatteryStateSize),
              power::STATUS_UNSUCCESSFUL);
    EXPECT_EQ(call(power::SystemBatteryState, power::SystemBatteryStateSize), power::STATUS_SUCCESS)
        << "used up";
    EXPECT_FALSE(sim::call_fault(sim::Call::PowerPolicy));

    // Every level the power manager answers can be aimed at; others are refused.
    for (std::uint32_t level : {0u, 1u, 4u, 5u, 8u, 9u, 11u, 12u, 18u, 19u, 22u})
        EXPECT_TRUE(sim::inject_power_level_fault(level, 1)) << level;
    // Without a count the fault would go on failing, but an unanswered level is rejected and the
    // fault already in place stays.
    for (std::uint32_t level : {2u, 7u, 23u, 0xFFFFFFFFu})
        EXPECT_FALSE(sim::inject_power_level_fault(level)) << level;
    // The first loop aimed at eleven levels in turn, each replacing the last, and the rejected
    // ones after it changed nothing. What remains is the single failure for level 22, which this
    // call takes.
    EXPECT_EQ(call(power::ProcessorPowerPolicyCurrent, power::ProcessorPowerPolicySize),
              power::STATUS_UNSUCCESSFUL)
        << "the last one aimed";

    // Without a level the fault counts every level again.
    ASSERT_TRUE(sim::inject_power_level_fault(power::SystemPowerInformation));
    // The general fault replaces the aimed one, so its level is empty and a call to the
    // administrator policy fails even though the earlier fault named another level.
    ASSERT_TRUE(sim::inject_power_fault(1));
    EXPECT_FALSE(sim::call_fault(sim::Call::PowerPolicy)->level);
    EXPECT_EQ(call(power::AdministratorPowerPolicy, power::AdministratorPowerPolicySize),
              power::STATUS_UNSUCCESSFUL);
    ASSERT_TRUE(sim::inject_power_level_fault(power::SystemPowerInformation));
    // Clearing also removes an aimed fault that has not failed any call yet.
    sim::clear_faults();
    EXPECT_EQ(call(power::SystemPowerInformation, power::SystemPowerInformationSize),
              power::STATUS_SUCCESS);
}

}  // namespace
