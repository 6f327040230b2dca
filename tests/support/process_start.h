// When the host started a process: what tells a process from a later one given its id.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace kelvo_test {

// Field 22 of /proc/<pid>/stat of a process that runs (a zombie has ended), else 0.
inline std::uint64_t RunningStartTime(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state, skip;
    fields >> state;
    if (state == "Z" || state == "X") return 0;
    for (int field = 4; field < 22; ++field) fields >> skip;
    std::uint64_t start = 0;
    fields >> start;
    return start;
}

}  // namespace kelvo_test
