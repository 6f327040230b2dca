#include "sim/state/process_table.h"

#include <sstream>
#include <string>

#include "posix/atomic_file.h"

namespace platform::sim {

// Field 22 of /proc/<pid>/stat.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid) {
    std::string stat;
    if (!posix::read_file("/proc/" + std::to_string(pid) + "/stat", stat)) return std::nullopt;
    auto name_end = stat.rfind(')');  // the name in parentheses may hold spaces
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state, skip;
    fields >> state;  // field 3
    if (state == "Z" || state == "X") return std::nullopt;
    for (int field = 4; field < 22; ++field) fields >> skip;
    std::uint64_t start = 0;
    if (!(fields >> start)) return std::nullopt;
    return start;
}

}  // namespace platform::sim
