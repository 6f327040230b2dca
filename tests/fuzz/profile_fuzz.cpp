// The profile reader over any text: it never crashes or hangs, and a profile it accepts holds
// no number outside the range the table of ranges gives its key (none without one).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sim/profile.h"
#include "sim/profile/profile_ranges.h"
#include "sim/profile/profile_reader.h"

namespace {

namespace sim = platform::sim;

// Every number under `node`, named as the reader names its key (list indices dropped).
void CheckNumbers(const toml::node& node, const std::string& key) {
    if (const auto* table = node.as_table()) {
        for (const auto& [name, child] : *table)
            CheckNumbers(
                child, key.empty() ? std::string(name.str()) : key + "." + std::string(name.str()));
    } else if (const auto* list = node.as_array()) {
        for (const auto& item : *list) CheckNumbers(item, key);
    } else if (node.is_number()) {
        const sim::ProfileRange* range = sim::find_profile_range(key);
        double value = sim::number_value(node);
        if (!range || !std::isfinite(value) || !sim::in_range(*range, value)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto loaded = sim::parse_profile(text, "fuzz");
    if (loaded.profile.has_value() == !loaded.error.empty()) std::abort();  // one of the two
    if (!loaded.profile) return 0;
    // Accepted, so it is TOML: read it again to see every number it gave.
    CheckNumbers(toml::parse(text, std::string_view("fuzz")), "");
    const auto& th = loaded.profile->thermal;
    for (double v : {th.acceleration, th.r_c_per_w, th.c_j_per_c, th.ambient_c, th.dynamic_w})
        if (!std::isfinite(v)) std::abort();
    auto events = sim::parse_events(text, "fuzz");
    if (events.error.empty() && events.events.empty()) std::abort();
    return 0;
}
