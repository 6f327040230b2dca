#include "host/power_supply.h"

#include <algorithm>

namespace platform::host {

PowerSupplies find_power_supplies(HostFiles& files) {
    PowerSupplies out;
    for (const auto& name : files.names("sys/class/power_supply")) {
        const std::string dir = "sys/class/power_supply/" + name + "/";
        const std::string type = files.line_once(dir + "type").value_or("");
        if (type == "Mains" && files.exists(dir + "online"))
            out.mains_online.push_back(dir + "online");
        if (type == "Battery" && files.exists(dir + "capacity")) {
            out.battery_capacity.push_back(dir + "capacity");
            out.battery_status.push_back(dir + "status");
        }
    }
    return out;
}

PowerSource read_power_source(HostFiles& files, const PowerSupplies& supplies) {
    PowerSource out;
    out.has_mains = !supplies.mains_online.empty();
    for (const auto& online : supplies.mains_online)
        if (files.integer(online).value_or(0) == 1) out.mains_online = true;
    out.has_battery = !supplies.battery_capacity.empty();
    if (out.has_battery) {
        if (auto percent = files.integer(supplies.battery_capacity.front()))
            out.battery_percent =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(*percent, 0, 100));
        out.battery_status = files.line(supplies.battery_status.front()).value_or("");
    }
    return out;
}

}  // namespace platform::host
