// The monitor's texts: the C-state names and the data log's sample line.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "runs/cpu_panels.h"
#include "runs/sample_line.h"
#include "sensing/sensing_state.h"
#include "sensing/thermal_zones.h"

namespace {

TEST(MonitorTexts, CStatesAndTheSampleLine) {
    const std::pair<int, const char*> states[] = {
        {0, "C0/C1"}, {1, "C2"}, {2, "C3"}, {3, "--"}, {-1, "--"}};
    for (auto [state, text] : states) EXPECT_EQ(CStateText(state), text) << state;
    EXPECT_EQ(CStateChangeText(2), "[C3]");

    ResetThermalZonesState();
    MonitorSample sample{9, 5, 7, {1995, 1000}, {61, 0}, 0};
    EXPECT_EQ(SampleLine(sample), "9:05:07, 1995, 1000, 61, 0,\r\n");
    {
        std::lock_guard lock(g_ThermalZonesLock);
        auto zone = [](std::uint32_t temp, std::uint32_t passive, std::uint32_t critical,
                       std::uint32_t tc1, std::uint32_t tc2, const char* name, std::uint8_t index) {
            ThermalZoneRecord z{};
            z.CurrentTemperature = temp, z.PassiveTripPoint = passive,
            z.CriticalTripPoint = critical;
            z.ThermalConstant1 = tc1, z.ThermalConstant2 = tc2;
            std::strcpy(z.ZoneName, name);
            z.ZoneIndex = index, z.ZoneNumber = index + 1u;
            return z;
        };
        g_ThermalZones[0] = zone(3332, 3632, 3732, 2, 5, "\\_TZ.THRM", 0);
        g_ThermalZones[1] = zone(3182, 2732 + 0x19999888u, 3832, 0, 0, "\\_TZ.THR2", 1);
    }
    sample.duty = 0x1A;
    EXPECT_EQ(
        SampleLine(sample),
        "9:05:07, 1995, 1000, 61, 0,  0, 60, 2, 5, 90.0, 100.0, On Demand Clock Modulation detected,"
        "  1, 45, 0, 0, 0.0, 110.0, On Demand Clock Modulation detected,\r\n");
    ResetThermalZonesState();
}

}  // namespace
