#include "host/frequency_cap.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/processors.h"
#include "host/text_fields.h"

namespace platform::host {
namespace {

constexpr const char* kPolicies = "sys/devices/system/cpu/cpufreq";

// The numbers of a blank-separated list ("0 1 2 3", as related_cpus shows them).
std::vector<std::int64_t> blank_separated(std::string_view text) {
    std::vector<std::int64_t> out;
    while (!(text = trimmed(text)).empty()) {
        auto end = text.find_first_of(" \t\n");
        if (auto n = parse_integer(text.substr(0, end))) out.push_back(*n);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return out;
}

FrequencyCapFiles cap_in(const HostFiles& files, const std::string& dir) {
    if (!files.exists(dir + "scaling_max_freq")) return {};
    return {dir + "scaling_max_freq", files.integer_once(dir + "cpuinfo_max_freq").value_or(0)};
}

}  // namespace

FrequencyCapFiles find_frequency_cap(HostFiles& files, std::uint32_t cpu) {
    if (auto own = cap_in(files, cpu_folder(cpu) + "/cpufreq/"); own.any()) return own;
    for (std::uint32_t m : numbers_of(files.names(kPolicies), "policy")) {
        const std::string dir = std::string(kPolicies) + "/policy" + std::to_string(m) + "/";
        const auto related = blank_separated(files.text_once(dir + "related_cpus").value_or(""));
        if (std::find(related.begin(), related.end(), std::int64_t{cpu}) != related.end())
            return cap_in(files, dir);
    }
    return {};
}

bool frequency_capped(HostFiles& files, const FrequencyCapFiles& cap) {
    if (!cap.any()) return false;
    auto khz = files.integer(cap.scaling_max_freq);
    return khz && *khz > 0 && *khz < cap.cpuinfo_max_khz;
}

}  // namespace platform::host
