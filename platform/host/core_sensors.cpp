#include "host/core_sensors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "host/text_fields.h"

namespace platform::host {
namespace {

constexpr std::uint32_t kReadoutMost = 0x7F;  // the readout field is 7 bits wide

// The names of the processors' own sensor chips that carry no per-core labels.
bool processor_chip_name(std::string_view name) {
    constexpr std::array<std::string_view, 6> names{"coretemp", "k10temp",     "k8temp",
                                                    "zenpower", "via_cputemp", "cpu_thermal"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::uint32_t> package_label(const HwmonChip& chip) {
    for (const auto& t : chip.temps)
        if (auto p = numbered(t.label, "Package id ")) return p;
    return std::nullopt;
}

bool has_core_labels(const HwmonChip& chip) {
    return std::any_of(chip.temps.begin(), chip.temps.end(),
                       [](const HwmonTemp& t) { return numbered(t.label, "Core ").has_value(); });
}

// The one temperature of a chip that stands for its whole package.
const HwmonTemp* package_temp(const HwmonChip& chip) {
    for (std::string_view prefix : {"Package id ", "Tdie", "Tctl"})
        for (const auto& t : chip.temps)
            if (t.label.starts_with(prefix)) return &t;
    if (!has_core_labels(chip) && !chip.temps.empty()) return &chip.temps.front();
    return nullptr;
}

std::string chip_sensor_name(const HwmonChip& chip, const HwmonTemp& t) {
    return chip.name + " " + (t.label.empty() ? "temp" + std::to_string(t.index) : t.label);
}

}  // namespace

std::vector<std::optional<std::uint32_t>> chip_packages(
    const std::vector<HwmonChip>& chips, const std::vector<std::uint32_t>& packages) {
    std::vector<std::optional<std::uint32_t>> out(chips.size());
    std::vector<std::uint32_t> unclaimed = packages;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        out[i] = package_label(chips[i]);
        if (out[i]) std::erase(unclaimed, *out[i]);
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        if (out[i]) continue;
        if (!has_core_labels(chips[i]) && !processor_chip_name(chips[i].name)) continue;
        if (next < unclaimed.size()) out[i] = unclaimed[next++];
    }
    return out;
}

std::optional<double> tjmax_of(const HwmonTemp& temp) {
    return temp.crit_c ? temp.crit_c : temp.max_c;
}

CoreSensor sensor_for(const HostCpu& cpu, const std::vector<HostCpu>& cpus,
                      const std::vector<HwmonChip>& chips, const std::vector<HostZone>& zones) {
    const auto packages = package_ids(cpus);
    const auto served = chip_packages(chips, packages);
    for (std::size_t i = 0; i < chips.size(); ++i) {
        if (served[i] != cpu.package_id) continue;
        for (const auto& t : chips[i].temps)
            if (numbered(t.label, "Core ") == cpu.core_id)
                return {SensorKind::CoreLabel, t.input, tjmax_of(t), chip_sensor_name(chips[i], t)};
    }
    for (std::size_t i = 0; i < chips.size(); ++i) {
        if (served[i] != cpu.package_id) continue;
        if (const HwmonTemp* t = package_temp(chips[i]))
            return {SensorKind::PackageChip, t->input, tjmax_of(*t),
                    chip_sensor_name(chips[i], *t)};
    }
    // Package zones do not say their package: the k-th by number serves the k-th package.
    std::vector<const HostZone*> package_zones;
    for (const auto& z : zones)
        if (is_package_zone(z)) package_zones.push_back(&z);
    std::sort(package_zones.begin(), package_zones.end(),
              [](const HostZone* a, const HostZone* b) { return a->number < b->number; });
    auto at = std::find(packages.begin(), packages.end(), cpu.package_id);
    auto k = static_cast<std::size_t>(at - packages.begin());
    if (at != packages.end() && k < package_zones.size()) {
        const HostZone& z = *package_zones[k];
        return {SensorKind::PackageZone, z.temp, z.critical_c,
                "thermal zone " + std::to_string(z.number) + " (" + z.type + ")"};
    }
    return {};
}

std::uint32_t tool_tjmax_c(std::optional<double> host_tjmax_c) {
    return host_tjmax_c && *host_tjmax_c <= 85.0 ? 85 : 100;
}

std::uint32_t dts_readout(std::uint32_t tool_tjmax_c, double temp_c) {
    const double below = std::round(static_cast<double>(tool_tjmax_c) - temp_c);
    if (!(below > 0)) return 0;  // at or past TjMax, also for a reading that is not a number
    return below >= kReadoutMost ? kReadoutMost : static_cast<std::uint32_t>(below);
}

}  // namespace platform::host
