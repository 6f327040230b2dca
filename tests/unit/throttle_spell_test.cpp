// What the machine records of a processor slowed under load: the cause of each spell, the die's
// temperature and the model time as it began, for every mechanism that slows a processor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/sim/profile.h"
#include "sim/machine/power_on.h"
#include "sim/state/hardware_state.h"
#include "sim/state/registers.h"
#include "sim/thermal/os_cooling.h"
#include "sim/thermal/processor_limit.h"
#include "sim/thermal/thermal_network.h"
#include "support/model_machines.h"

namespace {

namespace sim = platform::sim;
using sim::ThrottleCause;

std::unique_ptr<sim::HardwareState> Machine(const std::string& name,
                                            const std::string& extra = "") {
    return kelvo_test::ModelMachine(name, extra);
}

std::unique_ptr<sim::HardwareState> FromText(const std::string& toml) {
    return kelvo_test::ModelFromText(toml);
}

const std::string kNoZones = "[processor]\ncount = 2\n[thermal]\nambient_c = 35.0\nidle_c = 45.0\n";

void Busy(sim::HardwareState& hw) {
    hw.processors[0].load = hw.processors[1].load = 1.0;
}

void RunFor(sim::HardwareState& hw, double seconds) {
    sim::run_model(hw, seconds);
}

TEST(ThrottleSpell, EachMechanismIsNamedWithItsTemperatureAndTime) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<sim::HardwareState>()> machine;
        std::function<void(sim::HardwareState&)> act;
        ThrottleCause cause;
        const char* word;
        double lowest_c, highest_c;  // the die's temperature as the spell began
    } cases[] = {
        // Dies straight to a 35 C room through 4 C/W: a full load passes TjMax.
        {"Thermal Monitor",
         [] { return FromText(kNoZones + "r_c_per_w = 4.0\nsink_c_per_w = 0.0\n"); },
         [](sim::HardwareState& hw) { Busy(hw), RunFor(hw, 600); }, ThrottleCause::ThermalMonitor,
         "Thermal Monitor", 99, 102},
        // The same dies settle near 78 C through 2 C/W; a zone's passive trip at 50 C acts
        // long before TjMax.
        {"passive cooling",
         [] {
             return FromText(kNoZones +
                             "r_c_per_w = 2.0\nsink_c_per_w = 0.0\n"
                             "[[thermal_zone]]\nname = \"\\\\_TZ.CPUZ\"\npassive_c = 50.0\n");
         },
         [](sim::HardwareState& hw) { Busy(hw), RunFor(hw, 600); }, ThrottleCause::PassiveCooling,
         "passive cooling", 55, 99},
        {"forced throttle", [] { return Machine("default", "[power.ac]\nforced_throttle = 50\n"); },
         [](sim::HardwareState& hw) { Busy(hw), RunFor(hw, 5); }, ThrottleCause::ForcedThrottle,
         "forced throttle", 40, 60},
        {"dynamic throttle",
         [] { return Machine("default", "[power.ac]\ndynamic_throttle = 1\n"); },
         [](sim::HardwareState& hw) { Busy(hw), RunFor(hw, 5); }, ThrottleCause::DynamicThrottle,
         "dynamic throttle", 40, 60},
        // The battery's policy throttles where the line's would not.
        {"battery policy", [] { return Machine("default", "[power.dc]\nforced_throttle = 50\n"); },
         [](sim::HardwareState& hw) {
             hw.ac_power = 0;
             Busy(hw), RunFor(hw, 5);
         },
         ThrottleCause::BatteryPolicy, "battery policy", 40, 60},
        // On-demand clock modulation set by a program: half the clock's eighths run.
        {"clock modulation", [] { return Machine("default", ""); },
         [](sim::HardwareState& hw) {
             hw.processors[0].msr_clock_modulation = hw.processors[1].msr_clock_modulation =
                 sim::reg::kModulationEnable.mask() | 4u << 1;
             Busy(hw), RunFor(hw, 5);
         },
         ThrottleCause::ClockModulation, "clock modulation", 40, 60},
        {"pinned frequency", [] { return Machine("default", ""); },
         [](sim::HardwareState& hw) {
             hw.processors[0].forced_mhz = hw.processors[1].forced_mhz = 1000;
             Busy(hw), RunFor(hw, 5);
         },
         ThrottleCause::PinnedFrequency, "pinned frequency", 40, 60},
        // In passive cooling mode the processors are slowed to keep the fan off: a zone 1 C
        // over the fan's trip point.
        {"fan throttle tolerance",
         [] {
             return FromText(kNoZones +
                             "[power]\ncooling_mode = \"passive\"\n[power.ac]\n"
                             "fan_throttle_tolerance = 80\n"
                             "[[thermal_zone]]\nname = \"\\\\_TZ.FANZ\"\npassive_c = 0\n"
                             "active_c = [50.0]\n");
         },
         [](sim::HardwareState& hw) {
             Busy(hw);
             auto& z = hw.zones[0];
             z.temperature_c = z.last_sample_c = 51.0;
             sim::step_cooling(hw);
             sim::note_throttle_spell(hw, 0);
         },
         ThrottleCause::FanTolerance, "fan throttle tolerance", 40, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hw = c.machine();
        c.act(*hw);
        const auto& p = hw->processors[0];
        EXPECT_EQ(p.first_spell.cause, c.cause);
        EXPECT_STREQ(sim::throttle_cause_word(p.first_spell.cause), c.word);
        EXPECT_GE(p.first_spell.temperature_c, c.lowest_c);
        EXPECT_LE(p.first_spell.temperature_c, c.highest_c);
        EXPECT_GE(p.first_spell.model_s, 0);
        EXPECT_LE(p.first_spell.model_s, hw->thermal.model_s);
        EXPECT_EQ(p.latest_spell.cause, c.cause) << "the only spell is also the latest";
    }
}

TEST(ThrottleSpell, NoneWhileIdleOrAtTheTopPoint) {
    auto hw = Machine("default", "[power.ac]\nforced_throttle = 50\n");
    RunFor(*hw, 60);  // idle: a throttle that does not slow work is no spell
    EXPECT_EQ(hw->processors[0].first_spell.cause, ThrottleCause::None);
    EXPECT_STREQ(sim::throttle_cause_word(ThrottleCause::None), "none");

    auto cool = Machine("default", "");
    Busy(*cool), RunFor(*cool, 5);
    EXPECT_EQ(cool->processors[0].first_spell.cause, ThrottleCause::None);
    EXPECT_LT(cool->processors[0].latest_spell.model_s, 0);
}

// Within a busy spell the first slowing stays, whatever slows the processor later, also when
// the Thermal Monitor lets go and engages again; a new busy spell after an idle one starts
// afresh, and the first since power-on stays.
TEST(ThrottleSpell, TheFirstSlowingOfABusySpellStays) {
    auto hw = FromText(kNoZones + "r_c_per_w = 4.0\nsink_c_per_w = 0.0\n");
    Busy(*hw), RunFor(*hw, 600);
    auto first = hw->processors[0].first_spell;
    ASSERT_EQ(first.cause, ThrottleCause::ThermalMonitor);
    // The monitor holds the die at TjMax under the full load; a lighter one, still busy, lets
    // it go.
    hw->processors[0].load = 0.2;
    bool let_go = false;
    for (int k = 0; k < 2400 && !let_go; ++k) {
        RunFor(*hw, 0.25);
        let_go = hw->processors[0].tm_active == 0;
    }
    ASSERT_TRUE(let_go) << "the Thermal Monitor lets go below its hysteresis";
    hw->processors[0].msr_clock_modulation = sim::reg::kModulationEnable.mask() | 4u << 1;
    RunFor(*hw, 600);
    EXPECT_EQ(hw->processors[0].latest_spell.cause, ThrottleCause::ThermalMonitor);
    EXPECT_EQ(hw->processors[0].latest_spell.model_s, first.model_s);

    hw->processors[0].load = 0;  // idle: the busy spell ends, its record stays to be read
    RunFor(*hw, 600);
    EXPECT_EQ(hw->processors[0].latest_spell.model_s, first.model_s);
    hw->processors[0].load = 1;  // busy again, modulated from its first step
    RunFor(*hw, 5);
    const auto& p = hw->processors[0];
    EXPECT_EQ(p.first_spell.cause, ThrottleCause::ThermalMonitor);
    EXPECT_EQ(p.first_spell.model_s, first.model_s);
    EXPECT_EQ(p.latest_spell.cause, ThrottleCause::ClockModulation);
    EXPECT_GT(p.latest_spell.model_s, first.model_s + 1200);
}

}  // namespace
