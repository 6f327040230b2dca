// [power]: the power source, the machine's power hardware and the policies per source.
#include <toml++/toml.h>

#include "sim/profile/profile_reader.h"

namespace platform::sim {
namespace {

constexpr std::size_t kMostSleepStates = 5;  // S1 to S5

// [power.ac] and [power.dc]: the throttling fields of the power policies.
void read_policy(Reader& r, const toml::table& t, const std::string& where,
                 PowerPolicyProfile& policy) {
    r.known_keys(t, where,
                 {"dynamic_throttle", "forced_throttle", "min_throttle", "fan_throttle_tolerance"});
    r.get(t, where, "dynamic_throttle", policy.dynamic_throttle);
    r.get(t, where, "forced_throttle", policy.forced_throttle);
    r.get(t, where, "min_throttle", policy.min_throttle);
    r.get(t, where, "fan_throttle_tolerance", policy.fan_throttle_tolerance);
}

void read_sleep_states(Reader& r, const toml::table& t, std::vector<std::uint32_t>& out) {
    const toml::node* node = t.get("sleep_states");
    if (!node) return;
    const toml::array* list = node->as_array();
    if (!list) return r.fail("power.sleep_states must be a list of S-states 1 to 5");
    if (list->size() > kMostSleepStates)
        return r.fail("power.sleep_states holds at most " + std::to_string(kMostSleepStates) +
                      " S-states");
    out.clear();
    for (std::size_t i = 0; i < list->size(); ++i) {
        double state = 0;
        if (!r.number((*list)[i], "power.sleep_states[" + std::to_string(i) + "]", state)) return;
        out.push_back(static_cast<std::uint32_t>(state));
    }
}

}  // namespace

void read_power(Reader& r, const toml::table& t, Profile& p) {
    r.known_keys(t, "power.",
                 {"source", "ac", "dc", "sleep_states", "cooling_mode", "processor_min_throttle",
                  "battery", "battery_capacity_mwh", "battery_percent"});
    std::string source = "ac";
    r.get(t, "power.", "source", source);
    if (source != "ac" && source != "battery") r.fail("power.source must be \"ac\" or \"battery\"");
    p.ac_power = source == "ac";
    PowerHardwareProfile& hw = p.power;
    read_sleep_states(r, t, hw.sleep_states);
    std::string cooling = "active";
    r.get(t, "power.", "cooling_mode", cooling);
    if (cooling != "active" && cooling != "passive")
        r.fail("power.cooling_mode must be \"active\" or \"passive\"");
    hw.passive_cooling = cooling == "passive";
    r.get(t, "power.", "processor_min_throttle", hw.processor_min_throttle);
    r.get(t, "power.", "battery", hw.battery);
    r.get(t, "power.", "battery_capacity_mwh", hw.battery_capacity_mwh);
    r.get(t, "power.", "battery_percent", hw.battery_percent);
    if (!hw.battery && !p.ac_power) r.fail("power.source = \"battery\" needs power.battery = true");
    if (const auto* ac = r.section(t, "ac", "power."))
        read_policy(r, *ac, "power.ac.", p.ac_policy);
    if (const auto* dc = r.section(t, "dc", "power."))
        read_policy(r, *dc, "power.dc.", p.dc_policy);
}

}  // namespace platform::sim
