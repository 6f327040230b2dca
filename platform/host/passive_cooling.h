// The zones' passive cooling of the processors as the kernel shows it: a zone at or past a
// passive trip that a processor cooling device serves, that device cooling (cur_state above 0).
// A zone's devices are its links cdevJ to cooling_deviceM, each with cdevJ_trip_point, the
// number K of the trip_point_K it serves.
// The kernel does not say which processors a zone's devices slow in a form that holds on every
// platform (a "Processor" device per processor, one powerclamp for all, a cpufreq device per
// frequency domain), so a zone's passive cooling counts for every processor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cooling_devices.h"
#include "host/host_files.h"
#include "host/thermal_zones.h"

namespace platform::host {

struct PassiveBinding {
    std::uint32_t zone = 0;  // N of thermal_zoneN
    std::string zone_temp;   // the kernel path of the zone's temp
    double trip_c = 0;       // the passive trip the device serves
    std::uint32_t device = 0;
    std::string device_type;
    std::string cur_state;  // the kernel path of the device's cur_state
};

// The processor cooling devices bound to a passive trip, of every zone, by zone and binding.
std::vector<PassiveBinding> passive_bindings(HostFiles& files, const std::vector<HostZone>& zones,
                                             const std::vector<CoolingDevice>& devices);
// Whether one of them cools now.
bool passive_cooling_now(HostFiles& files, const std::vector<PassiveBinding>& bindings);
// "thermal zone 0's passive trip with cooling device 2 (Processor), 3 (Processor)"; the zones
// apart with "; ".
std::string passive_bindings_text(const std::vector<PassiveBinding>& bindings);

}  // namespace platform::host
