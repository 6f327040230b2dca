// The power source and battery (/sys/class/power_supply/*: type "Mains" with online, "Battery"
// with capacity in percent and status).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"

namespace platform::host {

struct PowerSupplies {
    std::vector<std::string> mains_online;  // kernel paths of the mains' online
    std::vector<std::string> battery_capacity, battery_status;
    bool any() const { return !mains_online.empty() || !battery_capacity.empty(); }
};

struct PowerSource {
    bool has_mains = false, mains_online = false;
    bool has_battery = false;
    std::optional<std::uint32_t> battery_percent;  // of the first battery
    std::string battery_status;                    // "Charging", "Discharging", "Full", ...
};

PowerSupplies find_power_supplies(HostFiles& files);
PowerSource read_power_source(HostFiles& files, const PowerSupplies& supplies);

}  // namespace platform::host
