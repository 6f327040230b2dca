#include "host/passive_cooling.h"

#include "host/text_fields.h"

namespace platform::host {

std::vector<PassiveBinding> passive_bindings(HostFiles& files, const std::vector<HostZone>& zones,
                                             const std::vector<CoolingDevice>& devices) {
    std::vector<PassiveBinding> out;
    for (const auto& zone : zones) {
        const std::string dir =
            "sys/class/thermal/thermal_zone" + std::to_string(zone.number) + "/";
        for (std::uint32_t j : numbers_of(files.names(dir), "cdev")) {
            const std::string link = dir + "cdev" + std::to_string(j);
            auto number = numbered(files.link_name(link).value_or(""), "cooling_device");
            const CoolingDevice* device = number ? device_of(devices, *number) : nullptr;
            auto trip = files.integer_once(link + "_trip_point");  // -1: bound to no trip
            if (!device || !slows_processors(device->type) || !trip || *trip < 0) continue;
            const std::string stem = dir + "trip_point_" + std::to_string(*trip);
            auto milli = files.integer_once(stem + "_temp");
            if (files.line_once(stem + "_type") != "passive" || !milli) continue;
            out.push_back({zone.number, zone.temp, celsius_of_milli(*milli), device->number,
                           device->type, device->cur_state});
        }
    }
    return out;
}

bool passive_cooling_now(HostFiles& files, const std::vector<PassiveBinding>& bindings) {
    for (const auto& b : bindings) {
        auto state = files.integer(b.cur_state);
        if (!state || *state <= 0) continue;
        auto milli = files.integer(b.zone_temp);
        if (milli && celsius_of_milli(*milli) >= b.trip_c) return true;
    }
    return false;
}

std::string passive_bindings_text(const std::vector<PassiveBinding>& bindings) {
    std::string text;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const PassiveBinding& b = bindings[i];
        const bool same_zone = i > 0 && bindings[i - 1].zone == b.zone;
        if (same_zone)
            text += ", ";
        else
            text += (i ? "; thermal zone " : "thermal zone ") + std::to_string(b.zone) +
                    "'s passive trip with cooling device ";
        text += std::to_string(b.device) + " (" + b.device_type + ")";
    }
    return text;
}

}  // namespace platform::host
