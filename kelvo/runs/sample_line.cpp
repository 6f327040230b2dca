#include "runs/sample_line.h"

#include <mutex>

#include "sensing/thermal_zones.h"
#include "shared/text_format.h"

std::string SampleLine(const MonitorSample& s) {
    std::string line =
        FormatText("%d:%02d:%02d, %d, %d, %d, %d,", s.hour, s.minute, s.second,
                   static_cast<int>(s.mhz[0]), static_cast<int>(s.mhz[1]), s.dts[0], s.dts[1]);
    std::lock_guard lock(g_ThermalZonesLock);
    for (std::uint32_t k = 0; k < ZonesPresent(); ++k) {
        const ThermalZoneRecord& z = g_ThermalZones[k];
        std::uint32_t passive = PassiveTenthsC(z.PassiveTripPoint),
                      critical = ZoneTenthsC(z.CriticalTripPoint);
        line +=
            FormatText("  %d, %d, %d, %d, %d.%0d, %d.%0d%s%s,", static_cast<int>(z.ZoneIndex),
                       static_cast<int>(ZoneTenthsC(z.CurrentTemperature) / 10),
                       static_cast<int>(z.ThermalConstant1), static_cast<int>(z.ThermalConstant2),
                       static_cast<int>(passive / 10), static_cast<int>(passive % 10),
                       static_cast<int>(critical / 10), static_cast<int>(critical % 10),
                       s.duty ? ", On Demand Clock Modulation detected" : "", "");
    }
    return line + "\r\n";
}
