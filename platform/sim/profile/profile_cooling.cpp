// [fan] and [[event]]: the cooling of the machine and the changes of its surroundings.
#include "sim/profile/profile_reader.h"
#include "sim/state/hardware_state.h"

namespace platform::sim {
namespace {

// A key holding one of two words: 0 for the first, 1 for the second.
double either(Reader& r, const toml::table& t, const std::string& where, const char* key,
              const std::string& first, const std::string& second) {
    std::string word;
    r.get(t, where, key, word);
    if (word != first && word != second)
        r.fail(where + key + " must be \"" + first + "\" or \"" + second + "\"");
    return word == second ? 1 : 0;
}

// One event's change: the one key it gives besides at_s.
void read_change(Reader& r, const toml::table& t, const std::string& where, EventProfile& e) {
    int given = 0;
    if (t.get("ambient_c")) {
        ++given;
        e.kind = EventProfile::Kind::Ambient;
        r.get(t, where, "ambient_c", e.value);
    }
    if (t.get("fan")) {
        ++given;
        e.kind = EventProfile::Kind::Fan;
        e.value = either(r, t, where, "fan", "failed", "running");
    }
    if (t.get("vent_factor")) {
        ++given;
        e.kind = EventProfile::Kind::Vents;
        r.get(t, where, "vent_factor", e.value);
    }
    if (t.get("power")) {
        ++given;
        e.kind = EventProfile::Kind::Power;
        e.value = 1 - either(r, t, where, "power", "ac", "battery");
    }
    if (given != 1) r.fail(where + "needs exactly one of ambient_c, fan, vent_factor and power");
}

}  // namespace

void read_fan(Reader& r, const toml::table& t, FanProfile& fan) {
    r.known_keys(t, "fan.",
                 {"levels_c_per_w", "levels_rpm", "zone", "hysteresis_c", "failed", "vent_factor"});
    r.get_numbers(t, "fan.", "levels_c_per_w", fan.levels_c_per_w, kMaxFanLevels, "levels");
    bool rpm_given = t.get("levels_rpm") != nullptr;
    r.get_numbers(t, "fan.", "levels_rpm", fan.levels_rpm, kMaxFanLevels, "levels");
    if (rpm_given && fan.levels_rpm.size() != fan.levels_c_per_w.size())
        r.fail("fan.levels_rpm needs one speed for each of fan.levels_c_per_w");
    r.get(t, "fan.", "zone", fan.zone);
    r.get(t, "fan.", "hysteresis_c", fan.hysteresis_c);
    r.get(t, "fan.", "failed", fan.failed);
    r.get(t, "fan.", "vent_factor", fan.vent_factor);
    if (fan.levels_c_per_w.empty()) r.fail("fan.levels_c_per_w needs at least one level");
}

void read_events(Reader& r, const toml::node& node, std::vector<EventProfile>& events) {
    const toml::array* list = node.as_array();
    if (!list || !list->is_array_of_tables()) {
        r.fail("event must be a list of [[event]] tables");
        return;
    }
    if (list->size() > kMaxEvents) return r.fail("at most 32 events");
    for (const auto& item : *list) {
        const auto& t = *item.as_table();
        std::string where = "event[" + std::to_string(events.size()) + "].";
        r.known_keys(t, where, {"at_s", "ambient_c", "fan", "vent_factor", "power"});
        EventProfile e;
        if (!t.get("at_s")) r.fail(where + "at_s is required");
        r.get(t, where, "at_s", e.at_s);
        read_change(r, t, where, e);
        events.push_back(e);
    }
}

LoadedEvents parse_events(const std::string& toml_text, const std::string& name) {
    std::string error;
    auto parsed = parse_toml(toml_text, name, error);
    if (!parsed) return {{}, error};
    const toml::table& root = *parsed;
    Reader r;
    LoadedEvents out;
    r.known_keys(root, "", {"description", "event"});
    if (const auto* node = root.get("event"))
        read_events(r, *node, out.events);
    else
        r.fail("no [[event]] tables");
    if (!r.ok()) return {{}, name + ": " + r.error};
    return out;
}

}  // namespace platform::sim
