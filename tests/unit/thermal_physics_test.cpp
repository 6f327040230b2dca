// The thermal network, the fan and the OS's cooling as pure functions of the machine's state and
// the model time given: no clock, no workload process, the loads set by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/profile.h"
#include "sim/machine/power_on.h"
#include "sim/profile/profile_ranges.h"
#include "sim/state/hardware_state.h"
#include "sim/thermal/core_power.h"
#include "sim/thermal/os_cooling.h"
#include "sim/thermal/processor_limit.h"
#include "sim/thermal/thermal_model.h"
#include "sim/thermal/thermal_network.h"
#include "support/model_machines.h"

namespace {

namespace sim = platform::sim;

// The shipped default notebook with `extra` TOML appended (tables the default does not have).
std::unique_ptr<sim::HardwareState> Machine(const std::string& name,
                                            const std::string& extra = "") {
    return kelvo_test::ModelMachine(name, extra);
}

std::unique_ptr<sim::HardwareState> FromText(const std::string& toml) {
    return kelvo_test::ModelFromText(toml);
}

void Load(sim::HardwareState& hw, double cpu0, double cpu1) {
    hw.processors[0].load = cpu0;
    hw.processors[1].load = cpu1;
}

constexpr double kTdp = 0.74;  // the workload level called TDP%

const std::string kNoZones = "[processor]\ncount = 2\n[thermal]\nambient_c = 35.0\nidle_c = 45.0\n";

// The energy balance of one package by hand: each die above the spreader by its own power
// through R, the spreader above the sink by the package's through Rp, the sink above the room by
// it through Rsa; a busy core's power its dynamic share plus its leakage at its temperature.
struct Balance {
    double die0, die1, sink;
};
// A dynamic power below 0: the core idles in deep sleep, half the package's 2.5 W.
Balance ByHand(double rsa, double dynamic0, double dynamic1, double rd = 0.2, double rp = 0.25,
               double room = 35.0) {
    auto power = [](double dynamic, double c) {
        return dynamic < 0 ? 1.25 : dynamic + 2.5 * std::exp2((c - 100.0) / 20.0);
    };
    double t0 = 60, t1 = 60, sink = 0;
    for (int k = 0; k < 500; ++k) {
        double p0 = power(dynamic0, t0), p1 = power(dynamic1, t1);
        sink = room + (p0 + p1) * rsa;
        double spreader = rsa > 0 ? sink + (p0 + p1) * rp : room;
        t0 = spreader + rd * p0;
        t1 = spreader + rd * p1;
    }
    return {t0, t1, sink};
}

// The dynamic power of a core at the full level, at a share of the top point: 20 W times the
// share times the square of its voltage's share of the top point's 1.25 V.
double Dynamic(double level, double share) {
    double volts = 0.92 + 0.33 * std::clamp((share - 0.5) / 0.5, 0.0, 1.0);
    return 20.0 * level * share * (volts / 1.25) * (volts / 1.25);
}

TEST(ThermalNetwork, SettlesWhereTheResistancesPutIt) {
    struct Case {
        const char* what;
        std::string profile, extra;
        double load0, load1;
        Balance expected;
        std::int32_t fan_level;
    } cases[] = {
        // At 35 C, at the TDP% level (74): 14.8 W dynamic a core and its leakage, 33 W through
        // 1.36 C/W at the fan's fast level; below TjMax.
        {"dual TDP", "default", "", kTdp, kTdp, ByHand(1.36, 14.8, 14.8), 0},
        // Idle, the fan always at its fastest (no zone switches it): half the package's 2.5 W of
        // deep sleep a core.
        {"idle", "", kNoZones, 0, 0, ByHand(1.36, -1, -1), 0},
        // One core loaded: the shared die and spreader keep the other a few degrees cooler.
        {"core 0 only", "default", "", kTdp, 0, ByHand(1.36, 14.8, -1), 0},
        // A full load forced to half the clock, or held there by the constant dynamic throttle:
        // the lowest point's voltage leaves 0.27 of the dynamic power.
        {"forced throttle 50", "default", "[power.ac]\nforced_throttle = 50\n", 1, 1,
         ByHand(1.36, Dynamic(1, 0.5), Dynamic(1, 0.5)), 0},
        {"dynamic throttle constant", "default", "[power.ac]\ndynamic_throttle = 1\n", 1, 1,
         ByHand(1.36, Dynamic(1, 0.5), Dynamic(1, 0.5)), 0},
        // A failed fan: the idle package's 2.5 W through still air, 8 C/W, whatever level its
        // zone asks for.
        {"failed fan", "failed-fan", "", 0, 0, ByHand(8.0, -1, -1), 1},
        // No heat sink: each die straight to the ambient, the other core untouched.
        {"no heat sink", "", kNoZones + "r_c_per_w = 2.0\nsink_c_per_w = 0.0\n", 1, 0,
         ByHand(0, 20, -1, 2.0, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hw = std::string(c.profile).empty() ? FromText(c.extra) : Machine(c.profile, c.extra);
        Load(*hw, c.load0, c.load1);
        sim::run_model(*hw, 3000);
        EXPECT_NEAR(hw->processors[0].temperature_c, c.expected.die0, 0.1);
        EXPECT_NEAR(hw->processors[1].temperature_c, c.expected.die1, 0.1);
        if (hw->thermal.sink_c_per_w > 0) {
            EXPECT_NEAR(hw->thermal.sink_c[0], c.expected.sink, 0.1);
        }
        EXPECT_EQ(hw->thermal.fan.level, c.fan_level);
        EXPECT_FALSE(hw->processors[0].tm_active);
        EXPECT_LT(hw->processors[0].temperature_c, 99.0);
    }
}

// The cores of a package share a die and spreader: a single-core load leaves the other core
// within a few degrees, on every shipped notebook of two cores.
TEST(ThermalNetwork, ASingleCoreLoadLeavesTheOtherCoreWithinAFewDegrees) {
    for (const char* profile : {"default", "hot-room", "thin-notebook"}) {
        SCOPED_TRACE(profile);
        auto hw = Machine(profile);
        Load(*hw, kTdp, 0);
        sim::run_model(*hw, 1200);
        double apart = hw->processors[0].temperature_c - hw->processors[1].temperature_c;
        EXPECT_GT(apart, 0.5);
        EXPECT_LT(apart, 5.0);
    }
}

// A step of load: a die answers within a step (its tens of milliseconds), the shared spreader
// within seconds, the heat sink within minutes. Without leakage the network is linear.
TEST(ThermalNetwork, TheDieSpreaderAndHeatSinkHaveTheirOwnTimeConstants) {
    const double d = 10.0 - 1.25, dp = 2 * d;  // half loads: 10 W a die for its 1.25 W idle
    const double sink_rise = 0.632 * dp * 1.36;
    struct Case {
        const char* what;
        std::string extra;
        double after_s;
        double die_rise_low, die_rise_high;  // of die 0 over its idle, after it
        double sink_rise;
    } cases[] = {
        // The sink held (a huge capacity): a die's own 0.2 C/W at once, the spreader's 0.25 C/W
        // to 63 % within Cp Rp = 1.5 s.
        {"die", "sink_j_per_c = 1000000.0\n", 0.25, 0.9 * d * 0.2, d * 0.2 + 0.3 * dp * 0.25, 0},
        {"spreader", "sink_j_per_c = 1000000.0\n", 1.5, d * 0.2 + 0.5 * dp * 0.25,
         d * 0.2 + 0.75 * dp * 0.25, 0},
        // The fan always at its fast level: the sink's slow mode takes (Cs + Cp + 2 C) * Rsa,
        // 66 J/C * 1.36 C/W, 90 s, to 63 % of its rise.
        {"heat sink", "", 89.8, d * 0.2 + dp * 0.25 + sink_rise - 1.5,
         d * 0.2 + dp * 0.25 + sink_rise + 1.5, sink_rise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hw = FromText(kNoZones + "leakage_w = 0.0\n" + c.extra);
        sim::run_model(*hw, 5000);  // settled idle
        double die = hw->processors[0].temperature_c, sink = hw->thermal.sink_c[0];
        Load(*hw, 0.5, 0.5);
        sim::run_model(*hw, c.after_s);
        double rise = hw->processors[0].temperature_c - die;
        EXPECT_GE(rise, c.die_rise_low);
        EXPECT_LE(rise, c.die_rise_high);
        EXPECT_NEAR(hw->thermal.sink_c[0] - sink, c.sink_rise, 1.5);
    }
}

TEST(Fan, LevelsSwitchAtTheTripPointsHottestFirstWithHysteresis) {
    const double trips[] = {60.0, 50.0};  // level 0 (fast) at 60, level 1 (slow) at 50
    struct Case {
        double celsius;
        std::int32_t running, level;
    } cases[] = {
        {45.0, -1, -1}, {50.0, -1, 1}, {59.9, -1, 1}, {60.0, -1, 0},
        {60.0, 1, 0},   {55.1, 0, 0},  // within the hysteresis of the fast level's trip
        {54.9, 0, 1},  // below it: back to the slow level, still above its own trip minus 5
        {45.1, 1, 1},   {44.9, 1, -1}, {44.9, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::fan_level_for(c.celsius, trips, 2, c.running, 5.0), c.level)
            << c.celsius << " C, running " << c.running;
}

// One zone over both processors, passive trip 90 C, TC1 2, TC2 5, sampled every 5 s.
struct PassiveCase {
    const char* what;
    std::string power;  // [power.ac] keys
    std::vector<double> temperatures;
    std::vector<double> shares;  // after each sample
};

TEST(PassiveCooling, TheFormulasStepsAndTheMinimumThrottle) {
    PassiveCase cases[] = {
        // dP = 5 * (95 - 90): a quarter a sample, down to the policy's minimum throttle of 50.
        {"above the trip", "", {95, 95, 95, 95}, {0.75, 0.5, 0.5, 0.5}},
        {"a lower minimum", "min_throttle = 30\n", {95, 95, 95, 95}, {0.75, 0.5, 0.3, 0.3}},
        // Rising adds TC1 times the rise: 2 * 2 + 5 * 2 = 14%.
        {"rising", "", {90, 92}, {1.0, 0.86}},
        // Cooling gives it back: 5 * (85 - 90) = -25% a sample, never above the top.
        {"cooling", "", {95, 85, 85, 85}, {0.75, 1.0, 1.0, 1.0}},
        {"at the trip, never slowed", "", {90, 90}, {1.0, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hw = FromText(kNoZones + "[power.ac]\n" + c.power +
                           "[[thermal_zone]]\nname = \"\\\\_TZ.CPUZ\"\npassive_c = 90.0\n");
        Load(*hw, 1, 1);
        auto& z = hw->zones[0];
        z.last_sample_c = c.temperatures[0];
        for (std::size_t k = 0; k < c.temperatures.size(); ++k) {
            z.temperature_c = c.temperatures[k];
            hw->thermal.model_s = 5.0 * static_cast<double>(k);
            sim::step_cooling(*hw);
            EXPECT_NEAR(sim::os_cooling_share(*hw, 0), c.shares[k], 1e-9) << "sample " << k;
            EXPECT_EQ(sim::effective_mhz(*hw, hw->processors[1]),
                      static_cast<std::uint32_t>(2000 * c.shares[k] + 0.5));
        }
    }
}

// In passive cooling mode the OS slows the processors to the fan throttle tolerance before it
// runs the fan; in active mode, or with a tolerance of 100, the fan runs at its trip point.
TEST(PassiveCooling, AFanThrottleToleranceSlowsTheProcessorsBeforeTheFanRuns) {
    struct Case {
        const char* what;
        std::string power;
        std::vector<double> shares;
        std::vector<std::int32_t> levels;
    } cases[] = {
        {"passive mode, tolerance 80",
         "cooling_mode = \"passive\"\n[power.ac]\nfan_throttle_tolerance = 80\n",
         {0.95, 0.90, 0.85, 0.80, 0.80},
         {-1, -1, -1, 0, 0}},
        {"active mode", "[power.ac]\nfan_throttle_tolerance = 80\n", {1, 1}, {0, 0}},
        {"passive mode, tolerance 100", "cooling_mode = \"passive\"\n", {1, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hw = FromText(kNoZones + "[power]\n" + c.power +
                           "[[thermal_zone]]\nname = \"\\\\_TZ.FANZ\"\npassive_c = 0\n"
                           "active_c = [50.0]\n");
        auto& z = hw->zones[0];
        z.temperature_c = z.last_sample_c = 51.0;  // 1 C over the fan's trip: 5% a sample
        for (std::size_t k = 0; k < c.shares.size(); ++k) {
            hw->thermal.model_s = 5.0 * static_cast<double>(k);
            sim::step_cooling(*hw);
            EXPECT_NEAR(sim::os_cooling_share(*hw, 0), c.shares[k], 1e-9) << "sample " << k;
            EXPECT_EQ(hw->thermal.fan.level, c.levels[k]) << "sample " << k;
        }
    }
}

TEST(Scenario, EventsApplyAtTheirModelTimeHoweverTheTimeIsCut) {
    const std::string events =
        "[[event]]\nat_s = 100\nambient_c = 45.0\n"
        "[[event]]\nat_s = 200\nfan = \"failed\"\n"
        "[[event]]\nat_s = 300\nvent_factor = 2.0\n"
        "[[event]]\nat_s = 500\nfan = \"running\"\n";
    auto hw = FromText(kNoZones + "[power]\nbattery = true\n" + events +
                       "[[event]]\nat_s = 400\npower = \"battery\"\n"
                       "[[thermal_zone]]\nname = \"\\\\_TZ.THRM\"\nambient_c = 30.0\n"
                       "active_c = [60.0, 50.0]\n");
    Load(*hw, 1, 1);
    struct Step {
        double until_s;
        double ambient_c, zone_ambient_c;
        bool failed;
        double vents;
        bool ac;
    } steps[] = {
        {99.9, 35, 35, false, 1, true},  {100.0, 45, 45, false, 1, true},
        {250.0, 45, 45, true, 1, true},  {300.0, 45, 45, true, 2, true},
        {450.0, 45, 45, true, 2, false}, {500.0, 45, 45, false, 2, false},
    };
    for (const auto& s : steps) {
        sim::run_model(*hw, s.until_s - hw->thermal.model_s);
        SCOPED_TRACE(s.until_s);
        EXPECT_DOUBLE_EQ(hw->thermal.model_s, s.until_s);
        EXPECT_DOUBLE_EQ(hw->thermal.ambient_c, s.ambient_c);
        EXPECT_DOUBLE_EQ(hw->zones[0].ambient_c, s.zone_ambient_c);
        EXPECT_EQ(hw->thermal.fan.failed != 0, s.failed);
        EXPECT_DOUBLE_EQ(hw->thermal.fan.vent_factor, s.vents);
        EXPECT_EQ(hw->ac_power != 0, s.ac);
    }

    // The same story read in one go, in the model's own steps or at uneven times ends alike.
    auto cut = [&](const std::vector<double>& pieces) {
        auto m = Machine("hot-room", events);
        Load(*m, 1, 1);
        for (double piece : pieces) sim::run_model(*m, piece);
        return std::make_pair(m->processors[0].temperature_c, m->processors[0].first_throttle_s);
    };
    std::vector<double> whole{600.0}, quarters(2400, 0.25), uneven;
    for (double t = 0; t < 600;) {
        double piece = std::min(0.05 + std::fmod(t * 7.3, 1.1), 600 - t);
        uneven.push_back(piece);
        t += piece;
    }
    auto [whole_c, whole_first] = cut(whole);
    for (const auto& pieces : {quarters, uneven}) {
        auto [c, first] = cut(pieces);
        EXPECT_NEAR(c, whole_c, 0.5);
        EXPECT_NEAR(first, whole_first, 0.3);
        EXPECT_GT(first, 0) << "the hot room throttles within the story";
    }
}

// However long the machine was left alone, or however fast its model runs, one read does a
// bounded amount of work and lands where the machine settles.
TEST(ThermalNetwork, AnyElapsedTimeEndsSettled) {
    for (double seconds : {3000.0, 1e7, 1e300, double(INFINITY)}) {
        SCOPED_TRACE(seconds);
        auto hw = Machine("default");
        Load(*hw, kTdp, kTdp);
        sim::run_model(*hw, seconds);
        EXPECT_NEAR(hw->processors[0].temperature_c, ByHand(1.36, 14.8, 14.8).die0, 0.1);
        EXPECT_TRUE(std::isfinite(hw->thermal.model_s));
    }
}

// At the fastest acceleration a profile may ask, a read after any time left alone, with every
// event slot waiting, takes at most one run's steps and moves the model on.
TEST(ThermalNetwork, AReadAtTheFastestAccelerationTakesBoundedSteps) {
    const double fastest = sim::find_profile_range("thermal.acceleration")->high;
    std::string events;
    for (std::uint32_t k = 0; k < sim::kMaxEvents; ++k)
        events += "[[event]]\nat_s = " + std::to_string(10 + 5000 * k) +
                  "\nvent_factor = " + std::to_string(1 + k % 3) + "\n";
    for (double idle_s : {0.01, 5.0, 3600.0, 31536000.0}) {
        SCOPED_TRACE(idle_s);
        auto hw = Machine("default", "[thermal]\nacceleration = 1000\n" + events);
        ASSERT_EQ(hw->thermal.acceleration, fastest);
        Load(*hw, kTdp, kTdp);
        int steps = sim::run_model(*hw, idle_s * fastest);
        EXPECT_GT(steps, 0);
        EXPECT_LE(steps, sim::kMostStepsPerRun);
        EXPECT_GT(hw->thermal.model_s, 0);
        EXPECT_TRUE(std::isfinite(hw->processors[0].temperature_c));
    }
}

// A core's power: dynamic power follows the clock times the voltage squared, leakage doubles
// every 20 C, idle power follows the idle state the package reaches.
TEST(CorePower, DynamicPowerFollowsTheClockTimesTheVoltageSquared) {
    auto hw = Machine("default");
    const auto& th = hw->thermal;
    struct Case {
        double share, factor;
    } cases[] = {
        {1.0, 1.0},
        {0.75, 0.75 * (1.085 / 1.25) * (1.085 / 1.25)},
        {0.5, 0.5 * (0.92 / 1.25) * (0.92 / 1.25)},    // the lowest point: 0.27
        {0.25, 0.25 * (0.92 / 1.25) * (0.92 / 1.25)},  // clock modulation of the lowest point
    };
    for (const auto& c : cases) EXPECT_NEAR(sim::dynamic_factor(th, c.share), c.factor, 1e-9);
    EXPECT_NEAR(sim::dynamic_factor(th, 0.5), 0.27, 0.005);
}

TEST(CorePower, LeakageRisesExponentiallyAndThePartReachesItsTdpNearTjMax) {
    auto hw = Machine("default");
    const auto& th = hw->thermal;
    struct Case {
        double celsius, watts;
    } cases[] = {{100, 2.5}, {80, 1.25}, {60, 0.625}, {120, 5.0}};
    for (const auto& c : cases) EXPECT_NEAR(sim::leakage_w(th, c.celsius), c.watts, 1e-9);
    // Two cores at the TDP% level draw the class's 35 W between Tj 100 and 105 C.
    Load(*hw, kTdp, kTdp);
    auto package_w = [&](double celsius) {
        return 2 * sim::core_power_at(*hw, hw->processors[0], 1.0, celsius);
    };
    EXPECT_LT(package_w(100), 35.0);
    EXPECT_GT(package_w(105), 35.0);
}

TEST(CorePower, IdlePowerFollowsTheIdleState) {
    struct Case {
        std::uint32_t cstate;  // 0 C1 .. 3 C4
        double package_w;
    } cases[] = {{0, 3.3}, {1, 3.3}, {2, 2.5}, {3, 0.8}};
    for (const auto& c : cases) {
        auto hw = Machine("default", "[thermal]\nidle_cstate = " + std::to_string(c.cstate) + "\n");
        Load(*hw, 0, 0);
        double package =
            sim::die_power(*hw, hw->processors[0]) + sim::die_power(*hw, hw->processors[1]);
        EXPECT_NEAR(package, c.package_w, 1e-9) << "C" << c.cstate + 1;
    }
    auto fixed = Machine("default", "[thermal]\nidle_w = 1.5\n");
    Load(*fixed, 0, 0);
    EXPECT_DOUBLE_EQ(sim::die_power(*fixed, fixed->processors[0]), 1.5) << "a fixed idle power";
}

// The Thermal Monitor engages as the readout reaches 0 and holds the die there, its share of
// the clock balancing the power the die can shed: no switching, no die far past TjMax.
TEST(ThermalMonitor, EngagesAtReadoutZeroAndHoldsTheDieAtTjMax) {
    struct Case {
        const char* what;
        std::string profile, extra;
        double load;
        double lowest_share, highest_share;  // settled
    } cases[] = {
        // Still air: the share that sheds 2 * (dynamic + leakage) through 8.25 C/W.
        {"failed fan", "failed-fan", "", kTdp, 0.15, 0.2},
        // No heat sink, 4 C/W to the room: 16.1 W at TjMax, 2.5 W of it leakage, 0.68 of the
        // dynamic power: a share of 0.83 at its voltage.
        {"no heat sink", "", kNoZones + "r_c_per_w = 4.0\nsink_c_per_w = 0.0\n", 1.0, 0.82, 0.84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hw = std::string(c.profile).empty() ? FromText(c.extra) : Machine(c.profile, c.extra);
        Load(*hw, c.load, c.load);
        auto& p = hw->processors[0];
        double hottest = 0, engaged_at = -1;
        for (int k = 0; k < 2400 && engaged_at < 0; ++k) {
            sim::run_model(*hw, 0.25);
            hottest = std::max(hottest, p.temperature_c);
            if (p.tm_active) engaged_at = p.temperature_c;
        }
        ASSERT_GT(engaged_at, 0);
        EXPECT_GT(engaged_at, p.tjmax_c - 1.0) << "the readout has reached 0";
        EXPECT_LE(hottest, p.tjmax_c) << "not before it";
        double low = 1, high = 0;
        for (int k = 0; k < 2400; ++k) {
            sim::run_model(*hw, 0.25);
            hottest = std::max(hottest, p.temperature_c);
            if (k >= 2000) {
                low = std::min(low, sim::frequency_share(*hw, p));
                high = std::max(high, sim::frequency_share(*hw, p));
            }
            ASSERT_TRUE(p.tm_active) << "it stays engaged under the load, model " << k * 0.25;
        }
        EXPECT_LE(hottest, p.tjmax_c + 0.05);
        EXPECT_GT(p.temperature_c, p.tjmax_c - 1.0);
        EXPECT_LT(high - low, 0.01) << "settled, not switching";
        EXPECT_GE(low, c.lowest_share);
        EXPECT_LE(high, c.highest_share);
        // The load ends: it lets go once the full clock leaves the die below TjMax.
        Load(*hw, 0, 0);
        sim::run_model(*hw, 60);
        EXPECT_FALSE(p.tm_active);
    }
}

// The embedded controller runs the fan from the hottest of its zone's sensor and its dies: under
// a full load it starts within seconds; its speed is its level's.
TEST(Fan, TheControllerStartsTheFanWithinSecondsAtItsLevelsSpeed) {
    auto hw =
        Machine("default", "[fan]\nlevels_c_per_w = [1.36, 1.8]\nlevels_rpm = [4400, 2800]\n");
    Load(*hw, 0, 0);
    hw->thermal.fan.level = -1;
    EXPECT_EQ(sim::fan_rpm(*hw), 0.0);
    Load(*hw, kTdp, kTdp);
    double started = -1, fast = -1;
    for (int k = 0; k < 400 && fast < 0; ++k) {
        sim::run_model(*hw, 0.25);
        if (started < 0 && hw->thermal.fan.level >= 0) started = hw->thermal.model_s;
        if (hw->thermal.fan.level == 0) fast = hw->thermal.model_s;
    }
    EXPECT_GE(started, 0);
    EXPECT_LE(started, 5.0) << "within seconds of the load";
    EXPECT_GE(fast, 0);
    EXPECT_EQ(sim::fan_rpm(*hw), 4400.0);
    hw->thermal.fan.level = 1;
    EXPECT_EQ(sim::fan_rpm(*hw), 2800.0);
    hw->thermal.fan.failed = 1;
    EXPECT_EQ(sim::fan_rpm(*hw), 0.0);
}

// A zone's sensor never reads below its air, the room: idle or loaded, on every shipped
// profile; a zone's ambient_c below the room is raised to it, with a warning.
TEST(ThermalZones, ReadAtOrAboveTheirAir) {
    std::vector<std::string> names;
    for (const auto& dir : sim::profile_dirs())
        if (std::filesystem::is_directory(dir))
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                if (entry.path().extension() == ".toml")
                    names.push_back(entry.path().stem().string());
    ASSERT_GE(names.size(), 20u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto hw = Machine(name);
        for (std::uint32_t i = 0; i < hw->zone_count; ++i)
            EXPECT_GE(hw->zones[i].temperature_c, hw->thermal.ambient_c) << "at power-on";
        sim::run_model(*hw, 600);
        for (std::uint32_t i = 0; i < hw->zone_count; ++i)
            EXPECT_GE(hw->zones[i].temperature_c, hw->thermal.ambient_c) << "idle";
        auto loaded = sim::load_profile(name);
        ASSERT_TRUE(loaded.profile);
        EXPECT_TRUE(sim::zone_air_warnings(*loaded.profile).empty()) << "the shipped drop it";
    }
    const std::string cold = kNoZones +
                             "[[thermal_zone]]\nname = \"\\\\_TZ.COLD\"\nambient_c = 30.0\n"
                             "[[thermal_zone]]\nname = \"\\\\_TZ.WARM\"\nambient_c = 40.0\n";
    auto loaded = sim::parse_profile(cold, "test");
    ASSERT_TRUE(loaded.profile) << loaded.error;
    EXPECT_EQ(sim::zone_air_warnings(*loaded.profile),
              std::vector<std::string>{"thermal_zone[0].ambient_c 30.0 C is below the room's "
                                       "35.0 C: the zone reads from the room"});
    auto hw = FromText(cold);
    EXPECT_DOUBLE_EQ(hw->zones[0].ambient_c, 35.0);
    EXPECT_DOUBLE_EQ(hw->zones[1].ambient_c, 40.0);
}

// In passive cooling mode the slowing that kept the fan off is given back once the fan runs and
// the zone cools below the fan's fastest trip point, by the same formula.
TEST(PassiveCooling, TheFanThrottleToleranceReleasesOnceTheFanRuns) {
    auto hw = FromText(kNoZones +
                       "[power]\ncooling_mode = \"passive\"\n[power.ac]\n"
                       "fan_throttle_tolerance = 80\n"
                       "[[thermal_zone]]\nname = \"\\\\_TZ.FANZ\"\npassive_c = 0\n"
                       "active_c = [60.0, 50.0]\n");
    Load(*hw, 0, 0);
    auto& z = hw->zones[0];
    struct Step {
        double celsius;
        std::int32_t level;
        double share;
    } steps[] = {
        {51, -1, 0.95}, {51, -1, 0.90}, {51, -1, 0.85}, {51, 1, 0.80},  // held off, then it runs
        {51, 1, 1.0},  // 9 C below the fast level's trip: 5 * 9 = 45 % back
        {51, 1, 1.0},
    };
    z.last_sample_c = 51;
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(k);
        z.temperature_c = steps[k].celsius;
        hw->thermal.model_s = 5.0 * static_cast<double>(k);
        sim::step_cooling(*hw);
        EXPECT_EQ(hw->thermal.fan.level, steps[k].level);
        EXPECT_NEAR(sim::os_cooling_share(*hw, 0), steps[k].share, 1e-9);
    }
}

// The shipped notebooks do what their descriptions say under a dual-core TDP% load from idle.
TEST(ShippedNotebooks, DoWhatTheirDescriptionsSay) {
    struct Run {
        double first_throttle_s = -1, first_monitor_s = -1, first_passive_s = -1;
        double lowest_mhz_late = 1e9, highest_mhz_late = 0, hottest = 0;
    };
    auto run = [&](const std::string& name) {
        auto hw = Machine(name);
        sim::run_model(*hw, 600);  // idle first
        Load(*hw, kTdp, kTdp);
        const double start = hw->thermal.model_s;
        Run r;
        for (int k = 0; k < 4 * 600; ++k) {
            sim::run_model(*hw, 0.25);
            double t = hw->thermal.model_s - start;
            const auto& p = hw->processors[0];
            r.hottest = std::max(r.hottest, p.temperature_c);
            if (r.first_throttle_s < 0 && sim::frequency_share(*hw, p) < 1) r.first_throttle_s = t;
            if (r.first_monitor_s < 0 && p.tm_active) r.first_monitor_s = t;
            if (r.first_passive_s < 0 && sim::os_cooling_share(*hw, 0) < 1) r.first_passive_s = t;
            if (t > 600 - 120) {
                auto mhz = static_cast<double>(sim::effective_mhz(*hw, p));
                r.lowest_mhz_late = std::min(r.lowest_mhz_late, mhz);
                r.highest_mhz_late = std::max(r.highest_mhz_late, mhz);
            }
        }
        return r;
    };
    Run standard = run("default"), failed = run("failed-fan"), hot = run("hot-room"),
        thin = run("thin-notebook");
    // The default settles below TjMax, never slowed.
    EXPECT_LT(standard.hottest, 99.0);
    EXPECT_LT(standard.first_throttle_s, 0);
    // A failed fan throttles within 60 to 100 model seconds, by its Thermal Monitor.
    EXPECT_GE(failed.first_throttle_s, 60.0);
    EXPECT_LE(failed.first_throttle_s, 100.0);
    EXPECT_GE(failed.first_monitor_s, 60.0);
    // The hot room throttles later than the failed fan, within a few model minutes.
    EXPECT_GT(hot.first_throttle_s, failed.first_throttle_s);
    EXPECT_LT(hot.first_throttle_s, 300.0);
    // thin-notebook: passive cooling first, to 1500 +- 100 MHz over the last two minutes, and
    // its Thermal Monitor never.
    EXPECT_GE(thin.first_passive_s, 0);
    EXPECT_LT(thin.first_passive_s, 60.0);
    EXPECT_LT(thin.first_monitor_s, 0);
    EXPECT_GE(thin.lowest_mhz_late, 1400.0);
    EXPECT_LE(thin.highest_mhz_late, 1600.0);
}

// What slows a busy processor now, as a mechanism, the lowest limit first.
TEST(ThrottleCause, NamesTheMechanismThatHoldsTheProcessor) {
    struct Case {
        const char* what;
        std::string profile, extra;
        double load, run_s;
        sim::ThrottleCause cause;
        const char* word;
    } cases[] = {
        {"top point", "default", "", kTdp, 60, sim::ThrottleCause::None, "none"},
        {"forced", "default", "[power.ac]\nforced_throttle = 50\n", 1, 5,
         sim::ThrottleCause::ForcedThrottle, "forced throttle"},
        {"dynamic", "default", "[power.ac]\ndynamic_throttle = 1\n", 1, 5,
         sim::ThrottleCause::DynamicThrottle, "dynamic throttle"},
        {"on battery", "",
         kNoZones + "[power]\nbattery = true\nsource = \"battery\"\n[power.dc]\n"
                    "dynamic_throttle = 1\n",
         1, 5, sim::ThrottleCause::BatteryPolicy, "battery policy"},
        {"Thermal Monitor", "failed-fan", "", kTdp, 300, sim::ThrottleCause::ThermalMonitor,
         "Thermal Monitor"},
        {"passive cooling", "thin-notebook", "", kTdp, 300, sim::ThrottleCause::PassiveCooling,
         "passive cooling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto hw = std::string(c.profile).empty() ? FromText(c.extra) : Machine(c.profile, c.extra);
        Load(*hw, c.load, c.load);
        sim::run_model(*hw, c.run_s);
        EXPECT_EQ(sim::throttle_cause(*hw, 0), c.cause);
        EXPECT_STREQ(sim::throttle_cause_word(sim::throttle_cause(*hw, 0)), c.word);
    }
    // In passive cooling mode, the slowing that keeps the fan off.
    auto hw = FromText(kNoZones +
                       "[power]\ncooling_mode = \"passive\"\n[power.ac]\n"
                       "fan_throttle_tolerance = 80\n"
                       "[[thermal_zone]]\nname = \"\\\\_TZ.FANZ\"\npassive_c = 0\n"
                       "active_c = [50.0]\n");
    Load(*hw, 1, 1);
    hw->zones[0].temperature_c = hw->zones[0].last_sample_c = 51.0;
    sim::step_cooling(*hw);
    EXPECT_EQ(sim::throttle_cause(*hw, 0), sim::ThrottleCause::FanTolerance);
}

}  // namespace
