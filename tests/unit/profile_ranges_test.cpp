// Every number of a profile has a range, in one table the reader asks: each end is taken, just
// past it, non-finite numbers and fractions of whole numbers are refused with the key, the
// value and the range in words; a number the reader asks without a range is a fault of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/profile.h"
#include "sim/profile/profile_ranges.h"

namespace {

namespace sim = platform::sim;

// A number as TOML writes it, exactly.
std::string Toml(double value, bool whole) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[40];
    if (whole)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.17g", value);
    std::string s = text;
    if (!whole && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// The smallest profile that gives `key` (dotted, without indices) the value `text`.
std::string ProfileWith(const std::string& key, const std::string& text) {
    auto dot = key.rfind('.');
    std::string section = key.substr(0, dot), name = key.substr(dot + 1);
    if (section == "thermal_zone") {
        std::string list = name == "active_c" ? "[" + text + "]" : text;
        return "[[thermal_zone]]\nname = \"Z\"\n" + name + " = " + list + "\n";
    }
    if (section == "event") {
        std::string other = name == "at_s" ? "ambient_c = 30" : "at_s = 1";
        return "[[event]]\n" + other + "\n" + name + " = " + text + "\n";
    }
    if (section == "port") {
        bool range = name == "io" || name == "forced_io" || name == "boot_io";
        return "[[port]]\nname = \"COM1\"\n" + name + " = " +
               (range ? "[[" + text + ", " + text + "]]" : text) + "\n";
    }
    if (section == "port.property_error")
        return "[[port]]\nname = \"COM1\"\nproperty_error = { " + name + " = " + text + " }\n";
    if (key == "fan.zone") {  // a zone to name
        std::string zones;
        for (int i = 0; i < 11; ++i) zones += "[[thermal_zone]]\nname = \"Z\"\n";
        return "[fan]\nzone = " + text + "\n" + zones;
    }
    if (key == "fan.levels_rpm")  // a speed for each of one level
        return "[fan]\nlevels_c_per_w = [1.5]\nlevels_rpm = [" + text + "]\n";
    if (key == "thermal.lowest_v")  // never above the top point's
        return "[thermal]\ntop_v = 2.0\nlowest_v = " + text + "\n";
    bool list = key == "fan.levels_c_per_w" || key == "power.sleep_states";
    return "[" + section + "]\n" + name + " = " + (list ? "[" + text + "]" : text) + "\n";
}

std::string Refusal(const sim::ProfileRange& range, double value) {
    std::string name(range.key);
    bool listed = name == "fan.levels_c_per_w" || name == "fan.levels_rpm" ||
                  name == "power.sleep_states" || name == "thermal_zone.active_c";
    if (name.starts_with("thermal_zone.")) name.insert(12, "[0]");
    if (name.starts_with("event.")) name.insert(5, "[0]");
    if (name.starts_with("port.")) name.insert(4, "[0]");
    if (listed) name += "[0]";
    return "test: " + name + " must be " + sim::range_words(range) + ", not " +
           sim::value_words(range, value);
}

TEST(ProfileRanges, EachEndIsTakenAndJustPastItIsRefused) {
    for (const auto& range : sim::profile_ranges()) {
        std::string key(range.key);
        SCOPED_TRACE(key);
        std::vector<double> ends{range.high};
        if (!range.above_low) ends.push_back(range.low);
        for (double end : ends) {
            auto loaded = sim::parse_profile(ProfileWith(key, Toml(end, range.whole)), "test");
            EXPECT_TRUE(loaded.profile) << loaded.error;
        }
        double step = range.whole ? 1 : 0;
        std::vector<double> past{range.whole ? range.high + 1 : std::nextafter(range.high, 1e300),
                                 range.above_low ? range.low : range.low - step};
        if (!range.whole && !range.above_low) past.back() = std::nextafter(range.low, -1e300);
        if (!range.whole) {
            past.push_back(std::numeric_limits<double>::quiet_NaN());
            past.push_back(std::numeric_limits<double>::infinity());
            past.push_back(-std::numeric_limits<double>::infinity());
        }
        for (double value : past) {
            auto loaded = sim::parse_profile(ProfileWith(key, Toml(value, range.whole)), "test");
            EXPECT_FALSE(loaded.profile) << value;
            EXPECT_EQ(loaded.error, Refusal(range, value));
        }
        if (range.whole) {
            auto loaded = sim::parse_profile(ProfileWith(key, "1.5"), "test");
            EXPECT_FALSE(loaded.profile);
            EXPECT_NE(loaded.error.find(" must be a whole number, " + sim::range_words(range)),
                      std::string::npos)
                << loaded.error;
        }
    }
}

// The issue's own cases, as a user meets them.
TEST(ProfileRanges, NonFiniteThermalNumbersAreRefusedInWords) {
    struct Case {
        const char* toml;
        const char* refusal;
    } cases[] = {
        {"[thermal]\nacceleration = inf\n",
         "thermal.acceleration must be 0.001 to 1000 model seconds per second, not inf"},
        {"[thermal]\nacceleration = 1e300\n",
         "thermal.acceleration must be 0.001 to 1000 model seconds per second, not 1e+300"},
        {"[thermal]\nr_c_per_w = nan\n",
         "thermal.r_c_per_w must be 0.01 to 100 degrees Celsius per watt, not nan"},
        {"[thermal]\nc_j_per_c = inf\n",
         "thermal.c_j_per_c must be 0.01 to 1000 joules per degree Celsius, not inf"},
        {"[thermal]\nambient_c = nan\n",
         "thermal.ambient_c must be -40 to 85 degrees Celsius, not nan"},
        {"[thermal]\ndynamic_w = -inf\n", "thermal.dynamic_w must be 0 to 500 watts, not -inf"},
        {"[thermal]\nsink_j_per_c = 0\n",
         "thermal.sink_j_per_c must be above 0, to 1000000 joules per degree Celsius, not 0"},
        {"[[thermal_zone]]\nname = \"Z\"\npassive_c = nan\n",
         "thermal_zone[0].passive_c must be -273.15 to 200 degrees Celsius, not nan"},
        {"[[thermal_zone]]\nname = \"Z\"\nactive_c = [60.0, inf]\n",
         "thermal_zone[0].active_c[1] must be -273.15 to 200 degrees Celsius, not inf"},
        {"[fan]\nlevels_c_per_w = [1.36, nan]\n",
         "fan.levels_c_per_w[1] must be above 0, to 100 degrees Celsius per watt, not nan"},
        {"[[event]]\nat_s = inf\nambient_c = 40.0\n",
         "event[0].at_s must be 0 to 10000000 seconds, not inf"},
        {"[[event]]\nat_s = 5\nvent_factor = nan\n",
         "event[0].vent_factor must be 1 to 100, not nan"},
        {"[chipset]\npm_base = 0xFFF0\n", "chipset.pm_base must be 0 to 0xFFEF, not 0xFFF0"},
        // Past what a double holds exactly, still a number and out of range.
        {"[processor]\ncount = 9223372036854775807\n",
         "processor.count must be 1 to 32 logical processors, not 9.22337203685478e+18"},
        {"[thermal]\nidle_w = -9223372036854775808\n",
         "thermal.idle_w must be 0 to 100 watts, not -9.22337203685478e+18"},
    };
    for (const auto& c : cases) {
        auto loaded = sim::parse_profile(c.toml, "hot");
        EXPECT_FALSE(loaded.profile) << c.toml;
        EXPECT_EQ(loaded.error, std::string("hot: ") + c.refusal);
        auto events = sim::parse_events(c.toml, "story");
        if (std::string(c.toml).starts_with("[[event]]")) {
            EXPECT_EQ(events.error, std::string("story: ") + c.refusal);
        }
    }
}

// Every section present, each list with one table: every number the reader looks up, given or
// not, has a range (a key read without one refuses every such profile).
TEST(ProfileRanges, EveryNumberTheReaderAsksHasARange) {
    const char* every_section =
        "[processor]\n[chipset]\n[acpi]\n[thermal]\n[fan]\n[os]\n[user]\n[power]\n[power.ac]\n"
        "[power.dc]\n[[event]]\nat_s = 1\nambient_c = 30\n[[thermal_zone]]\nname = \"Z\"\n"
        "[[port]]\nname = \"COM1\"\nproperty_error = {}\n";
    auto loaded = sim::parse_profile(every_section, "every");
    EXPECT_TRUE(loaded.profile) << loaded.error;
}

// The README's table of thermal keys: each key, at its documented default, is read and in range.
TEST(ProfileRanges, TheReadmesThermalKeysAtTheirDefaultsAreTaken) {
    std::ifstream readme(README_PATH);
    ASSERT_TRUE(readme) << README_PATH;
    std::string line, section;
    int rows = 0;
    while (std::getline(readme, line)) {
        // | `[thermal] idle_c` | °C | 45 | ... |, then | `ambient_c` | ... in the same section.
        if (!line.starts_with("|")) section.clear();
        if (!line.starts_with("| `")) continue;
        std::vector<std::string> cells;
        std::stringstream fields(line.substr(1));
        for (std::string cell; std::getline(fields, cell, '|');) cells.push_back(cell);
        if (cells.size() < 4) continue;
        std::string key = cells[0].substr(cells[0].find('`') + 1);
        key = key.substr(0, key.find('`'));
        if (key.starts_with("[")) {
            section = key.substr(1, key.find(']') - 1);
            key = key.substr(key.find(']') + 2);
        } else if (section.empty()) {
            continue;  // a table of another kind
        }
        std::string value = cells[2];
        value = value.substr(value.find_first_not_of(' '));
        value = value.substr(0, value.find_last_not_of(' ') + 1);
        SCOPED_TRACE(section + "." + key + " = " + value);
        std::string toml = "[" + section + "]\n" + key + " = " + value + "\n";
        auto loaded = sim::parse_profile(toml, "readme");
        EXPECT_TRUE(loaded.profile) << loaded.error;
        ++rows;
    }
    EXPECT_GE(rows, 18) << "the README's thermal and fan keys";
}

}  // namespace

// A host-backed machine's root: a folder named, nothing else under [host].
TEST(ProfileRanges, TheHostRootIsAFolderAndTheOnlyHostKey) {
    auto taken = sim::parse_profile("[host]\nroot = \"fixture\"\n", "host");
    ASSERT_TRUE(taken.profile) << taken.error;
    EXPECT_EQ(taken.profile->host.root, "fixture");
    EXPECT_FALSE(taken.profile->host.backed) << "only boot --host makes it the host's";
    EXPECT_EQ(sim::parse_profile("", "plain").profile->host.root, "/");
    for (const char* refused : {"[host]\nroot = \"\"\n", "[host]\nmsr = true\n"})
        EXPECT_FALSE(sim::parse_profile(refused, "host").profile) << refused;
}
