// The hardware-monitoring chips (/sys/class/hwmon/hwmonN): their name, temperatures
// (tempN_input, tempN_label, tempN_crit, tempN_max; millidegrees) and fans (fanN_input, RPM).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"

namespace platform::host {

struct HwmonTemp {
    std::uint32_t index = 0;  // N of tempN_
    std::string label;        // "" when the chip gives none
    std::string input;        // the kernel path of tempN_input
    std::optional<double> crit_c, max_c;
};

struct HwmonFan {
    std::uint32_t index = 0;
    std::string label;
    std::string input;  // the kernel path of fanN_input
};

struct HwmonChip {
    std::uint32_t number = 0;  // N of hwmonN
    std::string name;
    std::vector<HwmonTemp> temps;  // by index
    std::vector<HwmonFan> fans;
};

// Every chip, by number.
std::vector<HwmonChip> read_hwmon_chips(HostFiles& files);

}  // namespace platform::host
