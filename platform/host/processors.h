// The host's online processors with their core and package ids
// (/sys/devices/system/cpu/online, cpuN/topology/core_id and physical_package_id); the
// machine has at most 32, the first 32 online.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_files.h"

namespace platform::host {

inline constexpr std::size_t kMostProcessors = 32;

struct HostCpu {
    std::uint32_t cpu = 0;  // the kernel's number
    std::uint32_t core_id = 0;
    std::uint32_t package_id = 0;
};

struct HostProcessors {
    std::vector<HostCpu> cpus;     // the first kMostProcessors online
    std::size_t online_count = 0;  // all online, also those left out
};

// The kernel path of a processor's folder: "sys/devices/system/cpu/cpu3".
std::string cpu_folder(std::uint32_t cpu);
// The first kMostProcessors of the online processors, ascending.
std::vector<std::uint32_t> first_processors(std::vector<std::uint32_t> online);
HostProcessors read_processors(HostFiles& files);
// The package ids the processors lie in, ascending.
std::vector<std::uint32_t> package_ids(const std::vector<HostCpu>& cpus);

}  // namespace platform::host
