#include "host/processors.h"

#include <algorithm>

#include "host/text_fields.h"

namespace platform::host {

std::string cpu_folder(std::uint32_t cpu) {
    return "sys/devices/system/cpu/cpu" + std::to_string(cpu);
}

std::vector<std::uint32_t> first_processors(std::vector<std::uint32_t> online) {
    std::sort(online.begin(), online.end());
    online.erase(std::unique(online.begin(), online.end()), online.end());
    if (online.size() > kMostProcessors) online.resize(kMostProcessors);
    return online;
}

HostProcessors read_processors(HostFiles& files) {
    std::vector<std::uint32_t> online;
    if (auto text = files.text_once("sys/devices/system/cpu/online"); text)
        if (auto list = parse_cpu_list(*text)) online = *list;
    // A kernel without hotplug shows no "online" list: every processor folder is online.
    if (online.empty()) online = numbers_of(files.names("sys/devices/system/cpu"), "cpu");
    HostProcessors out;
    out.online_count = online.size();
    for (std::uint32_t cpu : first_processors(std::move(online))) {
        HostCpu c{cpu, cpu, 0};
        const std::string topology = cpu_folder(cpu) + "/topology/";
        if (auto core = files.integer_once(topology + "core_id"); core && *core >= 0)
            c.core_id = static_cast<std::uint32_t>(*core);
        // A virtual machine may show -1: one package.
        if (auto package = files.integer_once(topology + "physical_package_id");
            package && *package >= 0)
            c.package_id = static_cast<std::uint32_t>(*package);
        out.cpus.push_back(c);
    }
    return out;
}

std::vector<std::uint32_t> package_ids(const std::vector<HostCpu>& cpus) {
    std::vector<std::uint32_t> out;
    for (const auto& c : cpus) out.push_back(c.package_id);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace platform::host
