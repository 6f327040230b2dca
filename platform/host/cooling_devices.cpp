#include "host/cooling_devices.h"

#include "host/text_fields.h"

namespace platform::host {

std::vector<CoolingDevice> read_cooling_devices(HostFiles& files) {
    std::vector<CoolingDevice> out;
    for (std::uint32_t number : numbers_of(files.names("sys/class/thermal"), "cooling_device")) {
        const std::string dir = "sys/class/thermal/cooling_device" + std::to_string(number) + "/";
        out.push_back({number, files.line_once(dir + "type").value_or(""), dir + "cur_state",
                       files.integer_once(dir + "max_state").value_or(0)});
    }
    return out;
}

bool slows_processors(std::string_view type) {
    return type == "Processor" || type == "intel_powerclamp" ||
           type.starts_with("thermal-cpufreq-") || type.starts_with("cpufreq-");
}

const CoolingDevice* device_of(const std::vector<CoolingDevice>& devices, std::uint32_t number) {
    for (const auto& d : devices)
        if (d.number == number) return &d;
    return nullptr;
}

}  // namespace platform::host
