// The kernel's cooling devices (/sys/class/thermal/cooling_deviceN: type, cur_state and
// max_state, the level it cools at now, 0 off) and which of them slow the processors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace platform::host {

struct CoolingDevice {
    std::uint32_t number = 0;  // N of cooling_deviceN
    std::string type;          // "Processor", "Fan", "intel_powerclamp", ...
    std::string cur_state;     // the kernel path of its cur_state
    std::int64_t max_state = 0;
};

// Every device, by number.
std::vector<CoolingDevice> read_cooling_devices(HostFiles& files);
// Whether a device of that type cools by slowing processors: the ACPI processor's throttling and
// performance limits ("Processor"), idle injected into every processor ("intel_powerclamp") and
// the cpufreq cooling of a frequency domain ("thermal-cpufreq-0", "cpufreq-cpu0"). A fan, the
// display's backlight or a charger cool otherwise.
bool slows_processors(std::string_view type);
const CoolingDevice* device_of(const std::vector<CoolingDevice>& devices, std::uint32_t number);

}  // namespace platform::host
