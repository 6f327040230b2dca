#include "sim/machine/power_on.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/ports/port_hardware.h"
#include "sim/power/processor_policy.h"
#include "sim/power/system_policy.h"
#include "sim/state/registers.h"
#include "sim/thermal/scenario.h"
#include "sim/thermal/thermal_network.h"
#include "sim/thermal/thermal_zones.h"

namespace platform::sim {
namespace {

void copy_text(char* out, std::size_t capacity, const std::string& text) {
    std::memset(out, 0, capacity);
    std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

void fill_power_hardware(HardwareState& hw, const PowerHardwareProfile& power) {
    hw.power = {0,
                power.passive_cooling ? 1u : 0u,
                power.processor_min_throttle,
                power.battery ? 1u : 0u,
                power.battery ? power.battery_capacity_mwh : 0u,
                power.battery ? power.battery_percent : 0u};
    for (std::uint32_t s : power.sleep_states) hw.power.sleep_states |= 1u << s;
}

void fill_thermal(HardwareState& hw, const Profile& profile) {
    const ThermalProfile& th = profile.thermal;
    ThermalState& out = hw.thermal;
    out.ambient_c = th.ambient_c;
    out.r_c_per_w = th.r_c_per_w;
    out.c_j_per_c = th.c_j_per_c;
    out.sink_c_per_w = th.sink_c_per_w;
    out.sink_j_per_c = th.sink_j_per_c;
    out.idle_w = th.idle_w;
    out.spreader_c_per_w = th.spreader_c_per_w;
    out.spreader_j_per_c = th.spreader_j_per_c;
    double states[4] = {th.idle_c1_w, th.idle_c1_w, th.idle_c3_w, th.idle_c4_w};
    std::copy_n(states, 4, out.idle_state_w);
    out.top_v = th.top_v;
    out.lowest_v = th.lowest_v;
    out.leakage_w = th.leakage_w;
    out.leakage_doubling_c = th.leakage_doubling_c;
    out.dynamic_w = th.dynamic_w;
    out.acceleration = th.acceleration;
    out.tm_hysteresis_c = th.tm_hysteresis_c;
    out.idle_cstate = th.idle_cstate;
    out.measured_load = th.measured_load ? 1u : 0u;
    FanState& fan = out.fan;
    fan.level_count = static_cast<std::uint32_t>(
        std::min<std::size_t>(th.fan.levels_c_per_w.size(), kMaxFanLevels));
    std::copy_n(th.fan.levels_c_per_w.begin(), fan.level_count, fan.levels_c_per_w);
    for (std::uint32_t k = 0; k < fan.level_count; ++k)
        fan.levels_rpm[k] = k < th.fan.levels_rpm.size() ? th.fan.levels_rpm[k] : 0;
    fan.zone = th.fan.zone;
    fan.hysteresis_c = th.fan.hysteresis_c;
    fan.failed = th.fan.failed ? 1u : 0u;
    fan.vent_factor = th.fan.vent_factor;
    fan.level = -1;
    fan.holding_share = 1.0;
    add_events(hw, profile.events, 0);
}

}  // namespace

void fill_state(HardwareState& fresh, const Profile& profile) {
    fresh.processor_count = std::min(profile.processor.count, kMaxProcessors);
    fresh.ac_power = profile.ac_power ? 1 : 0;
    fresh.administrator = profile.administrator ? 1 : 0;
    const ProcessorProfile& cpu = profile.processor;
    for (std::uint32_t i = 0; i < fresh.processor_count; ++i) {
        ProcessorState& p = fresh.processors[i];
        copy_text(p.vendor, sizeof p.vendor, cpu.vendor);
        copy_text(p.brand, sizeof p.brand, cpu.brand);
        p.family = cpu.family;
        p.model = cpu.model;
        p.stepping = cpu.stepping;
        p.type = cpu.type;
        p.apic_id = i;
        p.max_leaf = cpu.max_leaf;
        p.features_edx = cpu.features_edx;
        p.features_ecx = cpu.features_ecx;
        p.logical_per_package = cpu.logical_per_package;
        p.cores_per_package = cpu.cores_per_package;
        p.cpuid_available = cpu.cpuid_available ? 1 : 0;
        p.msr_platform_id = cpu.tjmax_85 ? reg::kPlatformIdTjMax85.mask() : 0;
        p.msr_misc_enable = cpu.thermal_monitor ? reg::kMiscThermalMonitor.mask() : 0;
        p.msr_thermal_flags = profile.thermal.out_of_range ? reg::kStatusOutOfRange.mask() : 0;
        p.msr_thermal_interrupt = cpu.thermal_interrupt;
        p.tjmax_c = cpu.tjmax_85 ? 85 : 100;
        p.temperature_c = profile.thermal.idle_c;
        p.max_mhz = cpu.max_mhz;
        p.idle_state = profile.thermal.idle_cstate;
        p.forced_dts = p.forced_mhz = p.forced_tm = p.forced_duty = -1;
        p.tm_share = 1.0;
        p.first_busy_s = p.first_throttle_s = -1;
        p.busy_now = 0;
        p.first_spell = p.latest_spell = {ThrottleCause::None, 0, -1};
    }
    fill_thermal(fresh, profile);
    const OsProfile& os = profile.os;
    fresh.os = {os.platform_id, os.major, os.minor, os.build, {}, 0, 0, 0, 0, 0, 0};
    copy_text(fresh.os.service_pack, sizeof fresh.os.service_pack, os.service_pack);
    fresh.os.extended = os.extended ? 1 : 0;
    fresh.os.product_type = os.product_type;
    fresh.os.suite_mask = os.suite_mask;
    fresh.os.service_pack_major = os.service_pack_major;
    fresh.os.service_pack_minor = os.service_pack_minor;
    fresh.os.version_fails = os.version_fails ? 1 : 0;
    fill_zones(fresh, profile);
    settle_sinks(fresh);
    fill_system_policy({fresh.system_policy[0], kSystemPolicySize}, profile.ac_policy, true);
    fill_system_policy({fresh.system_policy[1], kSystemPolicySize}, profile.dc_policy, false);
    fill_processor_policy({fresh.processor_policy[0], kProcessorPolicySize}, profile.ac_policy);
    fill_processor_policy({fresh.processor_policy[1], kProcessorPolicySize}, profile.dc_policy);
    fill_power_hardware(fresh, profile.power);
    fresh.power_fault_level = kEveryPowerCall;
    fill_ports(fresh, profile);
    const ChipsetProfile& chipset = profile.chipset;
    fresh.chipset = {chipset.vendor_id,  chipset.device_id,    chipset.modulation ? 1u : 0u,
                     chipset.pm_base,    chipset.duty_offset,  chipset.duty_width,
                     chipset.pci_device, chipset.pci_function, 0};
}

}  // namespace platform::sim
