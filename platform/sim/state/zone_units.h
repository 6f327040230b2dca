// Temperatures as ACPI carries them: tenths of a kelvin.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::sim {

inline std::uint32_t tenths_kelvin(double celsius) {
    return static_cast<std::uint32_t>(std::max(0L, std::lround(celsius * 10) + 2732));
}

inline double celsius_of(std::uint32_t tenths) {
    return (static_cast<double>(tenths) - 2732) / 10;
}

}  // namespace platform::sim
