#include "host/idle_states.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "host/text_fields.h"

namespace platform::host {
namespace {

// "C1", "C1E", "C1_ACPI": a variant of the first halt state, but not "C10".
bool is_c1(std::string_view name) {
    if (!name.starts_with("C1")) return false;
    return name.size() == 2 || !std::isdigit(static_cast<unsigned char>(name[2]));
}

}  // namespace

std::vector<IdleState> read_idle_states(HostFiles& files, std::uint32_t cpu) {
    std::vector<IdleState> out;
    const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpuidle/";
    for (std::uint32_t k : numbers_of(files.names(dir), "state")) {
        if (out.size() == kMostIdleStates) break;
        const std::string stem = dir + "state" + std::to_string(k) + "/";
        out.push_back({files.line_once(stem + "name").value_or(""), stem + "usage"});
    }
    return out;
}

std::vector<std::uint32_t> idle_levels(const std::vector<std::string>& names) {
    std::vector<std::uint32_t> out;
    bool first_seen = false;  // the first state past POLL is the C1 of a driver without C1 names
    std::uint32_t deeper = 0;
    for (const auto& name : names) {
        if (name == "POLL") {
            out.push_back(0);
        } else if (!first_seen || is_c1(name)) {
            first_seen = true;
            out.push_back(0);
        } else {
            out.push_back(std::min<std::uint32_t>(++deeper, 2));
        }
    }
    return out;
}

std::uint32_t idle_state_now(IdleWatch& watch, const std::vector<std::uint32_t>& levels,
                             const std::vector<std::optional<std::uint64_t>>& usage,
                             std::int64_t now_ms) {
    std::uint32_t deepest = 0;
    const std::size_t n = std::min({levels.size(), usage.size(), kMostIdleStates});
    for (std::size_t k = 0; k < n; ++k) {
        if (!usage[k]) continue;
        if (moved_recently(watch.states[k], *usage[k], now_ms))
            deepest = std::max(deepest, levels[k]);
    }
    return deepest;
}

}  // namespace platform::host
