// The scripted changes that have applied to the machine: counted from power-on, the last of
// them kept with the model time each applied at, for a program that follows the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/controls.h"
#include "support/temp_machine.h"
#include "support/until.h"

namespace {

namespace sim = platform::sim;
using Kind = sim::EventProfile::Kind;

// Advances the model to now, applying what is due.
double ModelNow() {
    auto c = sim::cooling_readings();
    return c ? c->model_s : -1;
}

// The model steps a quantum of time at a time: waits (bounded) for `count` events applied.
bool PlayedReach(std::uint32_t count) {
    return kelvo_test::Until([&] {
        ModelNow();
        return sim::played_event_count() >= count;
    });
}

std::vector<std::string> Changes(const sim::PlayedEvents& p) {
    std::vector<std::string> out;
    for (const auto& e : p.events) out.push_back(e.change);
    return out;
}

TEST(PlayedEvents, AreCountedAndReadFromTheCountACallerSawWithTheirModelTime) {
    kelvo_test::TempMachine machine;
    machine.boot_text("[thermal]\nacceleration = 50.0\n[[event]]\nat_s = 0\nfan = \"failed\"\n");
    ASSERT_TRUE(PlayedReach(1)) << "the profile's event at power-on";
    double start = ModelNow();
    ASSERT_TRUE(sim::play_events({{0, Kind::Ambient, 40}, {0, Kind::Vents, 2}, {0, Kind::Fan, 1}}));
    ASSERT_TRUE(PlayedReach(4));
    double after = ModelNow();

    auto played = sim::played_events(2);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->count, 4u);
    EXPECT_EQ(played->acceleration, 50.0);
    EXPECT_GE(played->model_s, after);
    EXPECT_EQ(Changes(*played), (std::vector<std::string>{"vent_factor = 2", "fan = \"running\""}));
    ASSERT_EQ(played->events.size(), 2u);
    EXPECT_EQ(played->events[0].number, 3u);
    EXPECT_EQ(played->events[0].kind, Kind::Vents);
    EXPECT_EQ(played->events[0].value, 2.0);
    EXPECT_GE(played->events[0].at_s, start);
    EXPECT_LE(played->events[1].at_s, after);
    EXPECT_TRUE(sim::played_events(4)->events.empty()) << "nothing since the count seen";
    EXPECT_TRUE(sim::played_events(9)->events.empty()) << "a count from an earlier machine";

    machine.boot("default");
    EXPECT_EQ(sim::played_event_count(), 0u) << "a machine powered on anew counts from 0";
}

TEST(PlayedEvents, OnlyTheLastSixteenAreKeptAndAChangeThatDidNothingIsNotPlayed) {
    kelvo_test::TempMachine machine;
    std::vector<sim::EventProfile> many;
    for (int i = 0; i < 20; ++i) many.push_back({0, Kind::Ambient, 20.0 + i});
    ASSERT_TRUE(sim::play_events(many));
    ASSERT_TRUE(PlayedReach(20));
    auto played = sim::played_events(0);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->count, 20u);
    ASSERT_EQ(played->events.size(), 16u) << "the ring is bounded";
    EXPECT_EQ(played->events.front().number, 5u);
    EXPECT_EQ(played->events.front().change, "ambient_c = 24.0");
    EXPECT_EQ(played->events.back().number, 20u);
    EXPECT_EQ(played->events.back().change, "ambient_c = 39.0");
    EXPECT_EQ(sim::played_events(18)->events.size(), 2u);

    // Without a battery the machine stays on AC power: no change to mark.
    machine.boot_text("[power]\nbattery = false\n");
    ASSERT_TRUE(sim::play_events({{0, Kind::Power, 0}, {0, Kind::Fan, 0}}));
    ASSERT_TRUE(PlayedReach(1));
    EXPECT_EQ(Changes(*sim::played_events(0)), (std::vector<std::string>{"fan = \"failed\""}));
}

TEST(PlayedEvents, AMachineThatIsOffHasNone) {
    kelvo_test::TempMachine machine(false);
    EXPECT_EQ(sim::played_event_count(), 0u);
    EXPECT_FALSE(sim::played_events(0));
}

}  // namespace
