#include "host/hwmon.h"

#include "host/text_fields.h"

namespace platform::host {
namespace {

std::optional<double> degrees(const HostFiles& files, const std::string& path) {
    auto milli = files.integer_once(path);
    if (!milli) return std::nullopt;
    return celsius_of_milli(*milli);
}

}  // namespace

std::vector<HwmonChip> read_hwmon_chips(HostFiles& files) {
    std::vector<HwmonChip> out;
    for (std::uint32_t number : numbers_of(files.names("sys/class/hwmon"), "hwmon")) {
        HwmonChip chip;
        chip.number = number;
        const std::string dir = "sys/class/hwmon/hwmon" + std::to_string(number) + "/";
        chip.name = files.line_once(dir + "name").value_or("");
        const auto names = files.names(dir);
        for (std::uint32_t i : numbers_of(names, "temp", "_input")) {
            const std::string stem = dir + "temp" + std::to_string(i);
            chip.temps.push_back({i, files.line_once(stem + "_label").value_or(""), stem + "_input",
                                  degrees(files, stem + "_crit"), degrees(files, stem + "_max")});
        }
        for (std::uint32_t i : numbers_of(names, "fan", "_input")) {
            const std::string stem = dir + "fan" + std::to_string(i);
            chip.fans.push_back(
                {i, files.line_once(stem + "_label").value_or(""), stem + "_input"});
        }
        out.push_back(std::move(chip));
    }
    return out;
}

}  // namespace platform::host
