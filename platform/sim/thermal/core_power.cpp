#include "sim/thermal/core_power.h"

#include <algorithm>
#include <cmath>

#include "sim/thermal/thermal_model.h"
#include "sim/thermal/thermal_network.h"

namespace platform::sim {
namespace {

constexpr double kBusyLoad = 0.05;
constexpr double kHottestLeakageC = 150;  // past any junction limit: keeps a runaway finite

std::uint32_t cores_in_package(const HardwareState& hw, std::uint32_t index) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < hw.processor_count; ++i)
        count += package_of(hw, i) == package_of(hw, index);
    return std::max(count, 1u);
}

double idle_power(const HardwareState& hw, const ProcessorState& p) {
    const auto& th = hw.thermal;
    if (th.idle_w >= 0) return th.idle_w;
    auto index = static_cast<std::uint32_t>(&p - hw.processors);
    return th.idle_state_w[std::min(th.idle_cstate, 3u)] / cores_in_package(hw, index);
}

}  // namespace

double dynamic_factor(const ThermalState& th, double share) {
    if (th.top_v <= 0) return share;
    double above_lowest = std::clamp((share - 0.5) / 0.5, 0.0, 1.0);
    double volts = th.lowest_v + (th.top_v - th.lowest_v) * above_lowest;
    return share * (volts / th.top_v) * (volts / th.top_v);
}

double leakage_w(const ThermalState& th, double celsius) {
    if (th.leakage_w <= 0 || th.leakage_doubling_c <= 0) return 0;
    return th.leakage_w *
           std::exp2((std::min(celsius, kHottestLeakageC) - 100.0) / th.leakage_doubling_c);
}

double core_power_at(const HardwareState& hw, const ProcessorState& p, double share,
                     double celsius) {
    const auto& th = hw.thermal;
    if (p.load <= kBusyLoad) return idle_power(hw, p);
    double base = th.idle_w >= 0 ? th.idle_w : 0;
    return base + th.dynamic_w * p.load * dynamic_factor(th, share) * running_share(hw, p) +
           leakage_w(th, celsius);
}

double die_power(const HardwareState& hw, const ProcessorState& p) {
    return core_power_at(hw, p, frequency_share(hw, p), p.temperature_c);
}

double share_for_power(const HardwareState& hw, const ProcessorState& p, double watts,
                       double celsius) {
    double low = kLowestMonitorShare, high = 1.0;
    if (core_power_at(hw, p, high, celsius) <= watts) return high;
    if (core_power_at(hw, p, low, celsius) >= watts) return low;
    for (int k = 0; k < 40; ++k) {  // the power rises with the share
        double mid = (low + high) / 2;
        (core_power_at(hw, p, mid, celsius) > watts ? high : low) = mid;
    }
    return low;
}

}  // namespace platform::sim
