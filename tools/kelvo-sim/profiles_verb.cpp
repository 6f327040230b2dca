// profiles: the shipped machine profiles, for boot --profile NAME.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/sim/profile.h"
#include "verbs.h"

namespace kelvo_sim {

std::vector<std::string> profile_lines() {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> shipped;  // by name; the first folder's wins
    for (const auto& dir : platform::sim::profile_dirs()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.path().extension() != ".toml") continue;
            std::string name = entry.path().stem().string();
            if (shipped.contains(name)) continue;
            auto loaded = platform::sim::load_profile_file(entry.path());
            shipped[name] = loaded.profile ? loaded.profile->description : "(" + loaded.error + ")";
        }
    }
    std::size_t width = 0;
    for (const auto& [name, text] : shipped) width = std::max(width, name.size());
    std::vector<std::string> lines;
    for (const auto& [name, text] : shipped)
        lines.push_back(name + std::string(width + 2 - name.size(), ' ') + text);
    return lines;
}

int profiles() {
    auto lines = profile_lines();
    if (lines.empty()) return fail("no shipped profiles beside the program");
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
    return 0;
}

int profile_template(const std::string& profile) {
    auto loaded = platform::sim::load_profile(profile);
    if (!loaded.profile) return fail("bad profile: " + loaded.error);
    std::fputs(platform::sim::profile_template(*loaded.profile).c_str(), stdout);
    return 0;
}

}  // namespace kelvo_sim
