// The range of every number a profile may hold, in one table: the profile reader asks it for
// each number it reads, and a number it does not know is refused, so none goes unchecked.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform::sim {

struct ProfileRange {
    std::string_view key;  // dotted, without list indices: "thermal_zone.passive_c"
    double low, high;
    bool whole;             // a whole number (a TOML integer); otherwise any number
    bool above_low;         // low itself is out of the range
    std::string_view unit;  // said after the range, may be empty
};

// The range of `name` ("thermal_zone[2].passive_c" or "fan.levels_c_per_w[0]" as well);
// nullptr when the table has none.
const ProfileRange* find_profile_range(std::string_view name);
std::span<const ProfileRange> profile_ranges();

bool in_range(const ProfileRange& range, double value);
// "0.001 to 1000 model seconds per second", "above 0, to 1000000 joules per degree", "2 or 3".
std::string range_words(const ProfileRange& range);
// A value as the range's words write it: "inf", "2.5", "0x10000".
std::string value_words(const ProfileRange& range, double value);

}  // namespace platform::sim
