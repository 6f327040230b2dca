// What the host has, found once when the machine starts: its processors and for each where its
// readings come from, its fans, zones and the cooling devices bound to them, power supplies and
// whether the model-specific registers can be read and written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/acpi_tables.h"
#include "host/cooling_devices.h"
#include "host/core_sensors.h"
#include "host/frequency.h"
#include "host/frequency_cap.h"
#include "host/host_files.h"
#include "host/hwmon.h"
#include "host/idle_states.h"
#include "host/msr_device.h"
#include "host/passive_cooling.h"
#include "host/power_supply.h"
#include "host/processors.h"
#include "host/thermal_zones.h"
#include "host/throttle_counts.h"

namespace platform::host {

struct CpuPlan {
    HostCpu cpu;
    CoreSensor sensor;
    FrequencySource frequency = FrequencySource::None;
    std::string scaling_cur_freq;          // the kernel path, where cpufreq serves
    std::optional<std::uint32_t> max_mhz;  // cpuinfo_max_freq
    std::uint32_t nominal_mhz = 0;         // what the maximum performance counter counts at
    std::vector<IdleState> idle_states;
    std::vector<std::uint32_t> idle_levels;
    ThrottleFiles throttle;
    FrequencyCapFiles cap;
    std::string msr_read_refusal;   // "" where the registers read
    std::string msr_write_refusal;  // "" where the device opens for writing
};

struct HostSurvey {
    HostProcessors processors;
    std::string model_name;  // /proc/cpuinfo's, of the first processor
    std::vector<CpuPlan> cpus;
    std::vector<HwmonChip> chips;
    std::vector<HostZone> zones;  // those shown: ACPI first, at most kMostZones
    std::size_t zone_count = 0;   // all the host has
    std::vector<CoolingDevice> cooling_devices;
    std::vector<PassiveBinding> passive;  // of every zone, also those not shown
    PowerSupplies power;
    HostTable facp, dsdt;
};

HostSurvey survey_host(HostFiles& files, MsrDevice& msrs);

}  // namespace platform::host
