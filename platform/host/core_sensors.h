// Which host sensor serves each processor's digital thermal sensor, and the readout the tool
// sees. A hwmon chip whose tempN_label names the core ("Core 1") serves it; else a chip's one
// package temperature serves every core of the package; else a thermal zone of the package.
// The host's TjMax is tempN_crit, else tempN_max (a zone's critical trip).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/hwmon.h"
#include "host/processors.h"
#include "host/thermal_zones.h"

namespace platform::host {

enum class SensorKind { None, CoreLabel, PackageChip, PackageZone };

struct CoreSensor {
    SensorKind kind = SensorKind::None;
    std::string input;  // the kernel path of the temperature, millidegrees
    std::optional<double> host_tjmax_c;
    std::string name;  // "coretemp Core 1", "thermal zone 3 (x86_pkg_temp)"
};

// The package a chip serves: its "Package id P" label, else, for a chip of the processor
// (per-core labels or a processor chip's name), the next package no labelled chip claims, in
// the order of the chips' numbers; nullopt for a chip of something else.
std::vector<std::optional<std::uint32_t>> chip_packages(const std::vector<HwmonChip>& chips,
                                                        const std::vector<std::uint32_t>& packages);
std::optional<double> tjmax_of(const HwmonTemp& temp);
CoreSensor sensor_for(const HostCpu& cpu, const std::vector<HostCpu>& cpus,
                      const std::vector<HwmonChip>& chips, const std::vector<HostZone>& zones);

// The TjMax the tool derives from the register it reads: 85 where the host's is 85 or less,
// else 100 (also where the host shows none).
std::uint32_t tool_tjmax_c(std::optional<double> host_tjmax_c);
// The thermal status readout (degrees below the tool's TjMax) that makes the tool show the
// host's temperature, clamped to the register's 7-bit field.
std::uint32_t dts_readout(std::uint32_t tool_tjmax_c, double temp_c);

}  // namespace platform::host
