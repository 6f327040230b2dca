// A thermal zone as WMI reports it: its instance of the temperature block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/state/hardware_state.h"

namespace platform::sim {

inline constexpr std::size_t kZoneInstanceWords = 19;  // 76 bytes

// The zone's instance of the temperature block: ThermalStamp, ThermalConstant1 and 2, the
// processor mask, SamplingPeriod, CurrentTemperature, PassiveTripPoint, CriticalTripPoint,
// ActiveTripPointCount, ActiveTripPoint[10].
std::array<std::uint32_t, kZoneInstanceWords> zone_instance(const HardwareState& hw,
                                                            std::uint32_t zone);

}  // namespace platform::sim
