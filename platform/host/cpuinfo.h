// /proc/cpuinfo's processors: the model name (the brand string of the machine's processors)
// and the current MHz where the kernel shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

inline constexpr const char* kCpuinfo = "proc/cpuinfo";

struct CpuinfoEntry {
    std::uint32_t processor = 0;
    std::string model_name;
    std::optional<double> mhz;
};

std::vector<CpuinfoEntry> parse_cpuinfo(std::string_view text);
// The entry of a processor; nullptr when it has none.
const CpuinfoEntry* cpuinfo_of(const std::vector<CpuinfoEntry>& entries, std::uint32_t cpu);

}  // namespace platform::host
