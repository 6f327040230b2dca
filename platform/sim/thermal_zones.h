// The ACPI thermal zones: set up from the profile, and their temperature, which follows the
// processors slowly. A zone's sensor sits away from the dies: it moves toward its own ambient
// plus a share of its processors' rise above the machine's ambient, with a lag of tens of
// seconds (model time).
#pragma once

#include <array>
#include <cstdint>

#include "platform/sim/profile.h"
#include "sim/hardware_state.h"

namespace platform::sim {

inline constexpr double kZoneLagSeconds = 30.0;
inline constexpr double kZoneCoreShare = 0.6;
inline constexpr std::size_t kZoneInstanceWords = 19;  // 76 bytes

// Fills the zones of a powered-on machine; its processors are already set up.
void fill_zones(HardwareState& hw, const Profile& profile);

// Moves every zone `dt` model seconds on; the caller holds the hardware's lock.
void advance_zones(HardwareState& hw, double dt);

// A temperature in tenths of a kelvin, as ACPI reports it.
std::uint32_t tenths_kelvin(double celsius);
double celsius_of(std::uint32_t tenths_kelvin);

// The zone's instance of the temperature block: ThermalStamp, ThermalConstant1 and 2, the
// processor mask, SamplingPeriod, CurrentTemperature, PassiveTripPoint, CriticalTripPoint,
// ActiveTripPointCount, ActiveTripPoint[10].
std::array<std::uint32_t, kZoneInstanceWords> zone_instance(const HardwareState& hw,
                                                            std::uint32_t zone);

}  // namespace platform::sim
