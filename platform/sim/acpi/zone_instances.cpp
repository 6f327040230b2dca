#include "sim/acpi/zone_instances.h"

#include "sim/state/zone_units.h"

namespace platform::sim {

std::array<std::uint32_t, kZoneInstanceWords> zone_instance(const HardwareState& hw,
                                                            std::uint32_t zone) {
    const ZoneState& z = hw.zones[zone];
    std::array<std::uint32_t, kZoneInstanceWords> w{};
    // The stamp changes whenever the firmware re-evaluates the zone's trip points; these never
    // change while the machine runs.
    w[0] = 1;
    w[1] = z.tc1;
    w[2] = z.tc2;
    w[3] = z.processors;
    w[4] = z.sampling_period;
    w[5] = tenths_kelvin(z.temperature_c);
    w[6] = z.passive;
    w[7] = z.critical;
    w[8] = z.active_count;
    for (std::uint32_t k = 0; k < z.active_count && k < 10; ++k) w[9 + k] = z.active[k];
    return w;
}

}  // namespace platform::sim
