// The host's readings through the seam. A process surveys the host once per root and keeps its
// files open; every read brings the whole host up to now (at most every kReadEveryMs, so that
// a poll's many requests cost one read), with the counts kept in the machine's state so that
// several readers see the same changes. The one register ever written is the clock-modulation
// register, whose value found first is kept with its holder and put back.
#include "sim/machine/host_source.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

#include "host/host_lacks.h"
#include "host/host_readings.h"
#include "host/host_survey.h"
#include "host/slowing_evidence.h"
#include "sim/machine/host_spells.h"
#include "sim/processes/workload_loads.h"
#include "sim/state/process_table.h"

namespace platform::sim {
namespace {

namespace hs = platform::host;

static_assert(sizeof(hs::HostWatches) <= kHostWatchBytes);
static_assert(std::is_trivially_copyable_v<hs::HostWatches>);
static_assert(hs::kMostProcessors == kMaxProcessors && hs::kMostZones == kMaxZones);

constexpr std::int64_t kReadEveryMs = 50;

struct HostSide {
    explicit HostSide(const std::string& root) : files(root), msrs(files) {
        survey = hs::survey_host(files, msrs);
    }
    hs::HostFiles files;
    hs::MsrDevice msrs;
    hs::HostSurvey survey;
};

// One per root in a process: the survey and the open files outlive every mapping of the state.
HostSide& host_side(const std::string& root) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<HostSide>> sides;
    std::lock_guard lock(mutex);
    auto& side = sides[root];
    if (!side) side = std::make_unique<HostSide>(root);
    return *side;
}

HostSide& host_side(const HardwareState& hw) {
    return host_side(std::string(hw.host.root, strnlen(hw.host.root, kHostRootBytes)));
}

hs::HostWatches& watches_of(HardwareState& hw) {
    return *std::launder(reinterpret_cast<hs::HostWatches*>(hw.host.watches));
}

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

std::uint32_t slot_of(const HardwareState& hw, const ProcessorState& p) {
    return static_cast<std::uint32_t>(&p - hw.processors);
}

const hs::CpuPlan* plan_of(HostSide& side, std::uint32_t slot) {
    return slot < side.survey.cpus.size() ? &side.survey.cpus[slot] : nullptr;
}

// Writes the value found back where the register now differs; the record is let go either way.
void put_back(HardwareState& hw, HostSide& side, std::uint32_t slot) {
    KeptModulation& kept = hw.host.modulation[slot];
    if (!kept.kept) return;
    if (const hs::CpuPlan* plan = plan_of(side, slot)) {
        auto now = side.msrs.read(plan->cpu.cpu, hs::kMsrClockModulation);
        if (!now || *now != kept.value) side.msrs.write_clock_modulation(plan->cpu.cpu, kept.value);
    }
    kept = {};
}

bool holder_runs(const KeptModulation& kept) {
    return process_start_time(kept.holder_pid) == kept.holder_start_time;
}

void put_back_for_dead_holders(HardwareState& hw, HostSide& side) {
    for (std::uint32_t slot = 0; slot < kMaxProcessors; ++slot)
        if (hw.host.modulation[slot].kept && !holder_runs(hw.host.modulation[slot]))
            put_back(hw, side, slot);
}

void take_power(HardwareState& hw, const hs::PowerSource& power) {
    if (power.has_mains)
        hw.ac_power = power.mains_online ? 1u : 0u;
    else if (power.has_battery)
        hw.ac_power = power.battery_status == "Discharging" ? 0u : 1u;
    if (power.has_battery && power.battery_percent)
        hw.power.battery_percent = *power.battery_percent;
}

void refresh_host(HardwareState& hw, unsigned) {
    HostSide& side = host_side(hw);
    put_back_for_dead_holders(hw, side);  // whoever looks first after the holder died
    const std::int64_t now = monotonic_ms();
    if (hw.host.read_at_ms != 0 && now - hw.host.read_at_ms < kReadEveryMs) return;
    hw.host.read_at_ms = now;
    hw.host.clock_s =
        static_cast<double>(std::max<std::int64_t>(now - hw.host.powered_on_ms, 0)) / 1000.0;
    // The workloads' loads tell the busy spells, as on the model; their heat is the host's.
    measure_workload_loads(hw, static_cast<std::uint64_t>(now) * 1000);
    auto readings = hs::read_host(side.files, side.msrs, side.survey, watches_of(hw), now);
    for (std::uint32_t i = 0; i < hw.processor_count && i < readings.cpus.size(); ++i) {
        const hs::CpuReading& r = readings.cpus[i];
        ProcessorState& p = hw.processors[i];
        p.tjmax_c = r.tool_tjmax_c;
        // No sensor: the readout's valid bit stays clear (the support driver's NaN).
        p.temperature_c = r.temp_c ? *r.temp_c : std::nan("");
        hw.host.mhz[i] = r.mhz.value_or(0);
        p.idle_state = r.idle_state;
        p.tm_active = r.tm_active ? 1u : 0u;
        p.msr_clock_modulation = r.clock_modulation.value_or(0);  // unreadable: not modulating
        note_host_spell(hw, p, hs::slowing_of(r), hw.host.clock_s);
    }
    for (std::uint32_t k = 0; k < hw.zone_count && k < readings.zones.size(); ++k)
        hw.zones[k].temperature_c = readings.zones[k].temp_c.value_or(0.0);
    take_power(hw, readings.power);
}

std::uint32_t host_mhz(const HardwareState& hw, const ProcessorState& p) {
    std::uint32_t slot = slot_of(hw, p);
    std::uint32_t mhz = slot < kMaxProcessors ? hw.host.mhz[slot] : 0;
    return mhz ? mhz : p.max_mhz;
}

bool host_thermal_monitor(const HardwareState&, const ProcessorState& p) {
    return p.tm_active != 0;
}

// The host's own processors carry the load; the next look reads the host and counts the
// workloads anew, so that a spell begins with the read that first sees its workload.
void host_workloads_changed(HardwareState& hw) {
    hw.host.read_at_ms = 0;
    hw.thermal.load_time_us = 0;
}

// At this program's end its registers go back, as after Stop.
void put_back_mine() {
    auto hw = current_hardware();
    if (!hw) return;
    HardwareMapping::Lock lock(*hw);
    HardwareState& s = hw->state();
    if (!s.host.backed) return;
    HostSide& side = host_side(s);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    for (std::uint32_t slot = 0; slot < kMaxProcessors; ++slot)
        if (s.host.modulation[slot].kept && s.host.modulation[slot].holder_pid == pid)
            put_back(s, side, slot);
}

bool host_set_clock_modulation(HardwareState& hw, ProcessorState& p, std::uint64_t value) {
    HostSide& side = host_side(hw);
    std::uint32_t slot = slot_of(hw, p);
    const hs::CpuPlan* plan = plan_of(side, slot);
    if (!plan || !plan->msr_write_refusal.empty()) return false;
    KeptModulation& kept = hw.host.modulation[slot];
    if (!kept.kept) {
        auto found = side.msrs.read(plan->cpu.cpu, hs::kMsrClockModulation);
        auto pid = static_cast<std::uint32_t>(::getpid());
        auto start = process_start_time(pid);
        if (!found || !start) return false;
        kept = {1, pid, *start, *found};
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(put_back_mine); });
    }
    if (!side.msrs.write_clock_modulation(plan->cpu.cpu, value).ok) return false;
    p.msr_clock_modulation = value;
    return true;
}

std::string celsius(double c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f C", c);
    return buf;
}

std::string sensor_text(const hs::CoreSensor& s) {
    if (s.kind == hs::SensorKind::None) return "no sensor";
    return s.name;
}

// The zones as a profile gives them: ACPI first, by number, their trips hottest first.
std::vector<ThermalZoneProfile> host_zones(const hs::HostSurvey& survey) {
    std::vector<ThermalZoneProfile> zones;
    for (const hs::HostZone& z : survey.zones) {
        ThermalZoneProfile out;
        char name[64];
        std::snprintf(name, sizeof name, "\\_TZ.TZ%02u", z.number);
        out.name = name;
        out.passive_c = z.passive_c.value_or(0.0);
        out.critical_c = z.critical_c.value_or(0.0);
        out.active_c = z.active_c;
        std::sort(out.active_c.rbegin(), out.active_c.rend());
        if (out.active_c.size() > 10) out.active_c.resize(10);
        out.tc1 = out.tc2 = 0;  // the kernel does not show them
        zones.push_back(std::move(out));
    }
    return zones;
}

}  // namespace

const ReadingSource kHostReadings{refresh_host, host_mhz, host_thermal_monitor,
                                  host_workloads_changed, host_set_clock_modulation};

std::string host_root(const Profile& profile) {
    return profile_file_path(profile, profile.host.root).lexically_normal().string();
}

Profile with_host(const Profile& profile) {
    Profile out = profile;
    HostSide& side = host_side(host_root(profile));
    const hs::HostSurvey& survey = side.survey;
    ProcessorProfile& cpu = out.processor;
    if (!survey.cpus.empty()) {
        cpu.count = static_cast<std::uint32_t>(survey.cpus.size());
        std::uint32_t package = survey.cpus.front().cpu.package_id;
        std::vector<std::uint32_t> cores;
        std::uint32_t logical = 0;
        for (const auto& plan : survey.cpus) {
            if (plan.cpu.package_id != package) continue;
            ++logical;
            if (std::find(cores.begin(), cores.end(), plan.cpu.core_id) == cores.end())
                cores.push_back(plan.cpu.core_id);
        }
        cpu.logical_per_package = logical;
        cpu.cores_per_package = static_cast<std::uint32_t>(cores.size());
        const hs::CpuPlan& first = survey.cpus.front();
        cpu.tjmax_85 = hs::tool_tjmax_c(first.sensor.host_tjmax_c) == 85;
        if (first.max_mhz)
            cpu.max_mhz = *first.max_mhz;
        else if (first.nominal_mhz)
            cpu.max_mhz = first.nominal_mhz;
    }
    if (!survey.model_name.empty()) cpu.brand = survey.model_name.substr(0, 47);
    out.thermal_zones = host_zones(survey);
    if (out.thermal.fan.zone >= out.thermal_zones.size()) out.thermal.fan.zone = 0;
    auto power = hs::read_power_source(side.files, survey.power);
    if (power.has_mains || power.has_battery)
        out.ac_power = power.has_mains ? power.mains_online : power.battery_status != "Discharging";
    out.power.battery = power.has_battery;
    if (power.battery_percent) out.power.battery_percent = *power.battery_percent;
    return out;
}

void fill_host_state(HardwareState& fresh, const Profile& profile) {
    HostSide& side = host_side(host_root(profile));
    HostBackingState& host = fresh.host;
    host.backed = 1;
    std::string root = host_root(profile);
    std::memset(host.root, 0, sizeof host.root);
    std::memcpy(host.root, root.data(), std::min(root.size(), sizeof host.root - 1));
    new (host.watches) hs::HostWatches{};
    host.powered_on_ms = monotonic_ms();
    for (std::uint32_t i = 0; i < fresh.processor_count; ++i) {
        const hs::CpuPlan* plan = plan_of(side, i);
        host.host_cpu[i] = plan ? plan->cpu.cpu : i;
        host.slowing_told[i] = plan && hs::slowing_sources(*plan, side.survey).any() ? 1u : 0u;
    }
    refresh_host(fresh, kAllReadings);
}

std::optional<AcpiTables> host_tables(const Profile& profile) {
    const hs::HostSurvey& survey = host_side(host_root(profile)).survey;
    if (!survey.facp.bytes || !survey.dsdt.bytes) return std::nullopt;
    return AcpiTables{registry::Bytes(survey.facp.bytes->begin(), survey.facp.bytes->end()),
                      registry::Bytes(survey.dsdt.bytes->begin(), survey.dsdt.bytes->end())};
}

std::vector<std::string> host_report(const HardwareState& hw) {
    HostSide& side = host_side(hw);
    const hs::HostSurvey& survey = side.survey;
    std::vector<std::string> lines;
    lines.push_back("host: readings from the running kernel under " + side.files.root().string());
    if (survey.processors.online_count > kMaxProcessors)
        lines.push_back("host processors: " + std::to_string(survey.processors.online_count) +
                        " online, the first " + std::to_string(kMaxProcessors) + " shown");
    for (std::uint32_t i = 0; i < hw.processor_count; ++i) {
        const hs::CpuPlan* plan = plan_of(side, i);
        if (!plan) {
            lines.push_back("cpu " + std::to_string(i) +
                            " host: none (the host shows no processors)");
            continue;
        }
        std::string tjmax =
            plan->sensor.host_tjmax_c ? celsius(*plan->sensor.host_tjmax_c) : "none";
        lines.push_back("cpu " + std::to_string(i) + " host: cpu " + std::to_string(plan->cpu.cpu) +
                        " (core " + std::to_string(plan->cpu.core_id) + ", package " +
                        std::to_string(plan->cpu.package_id) + "), temperature " +
                        sensor_text(plan->sensor) + ", host TjMax " + tjmax + ", frequency " +
                        hs::frequency_source_name(plan->frequency));
    }
    for (const auto& [sources, cpus] : hs::group_cpus(survey, [&survey](const hs::CpuPlan& p) {
             return hs::slowing_sources_text(hs::slowing_sources(p, survey), survey);
         }))
        lines.push_back("host throttle reason: " + hs::cpus_text(cpus) + " from " + sources);
    std::size_t fans = 0;
    for (const auto& chip : survey.chips)
        for (const auto& fan : chip.fans) {
            auto rpm = side.files.integer(fan.input);
            lines.push_back("host fan: " + chip.name + " " +
                            (fan.label.empty() ? "fan" + std::to_string(fan.index) : fan.label) +
                            ", " + (rpm ? std::to_string(*rpm) + " RPM" : "no reading"));
            ++fans;
        }
    if (!fans) lines.push_back("host fans: none");
    if (survey.facp.bytes && survey.dsdt.bytes)
        lines.push_back("host acpi tables: the host's FACP and DSDT");
    else
        lines.push_back("host acpi tables: the profile's (" +
                        (survey.facp.bytes ? survey.dsdt.refusal : survey.facp.refusal) + ")");
    const hs::CpuPlan* first = plan_of(side, 0);
    if (first && first->msr_write_refusal.empty())
        lines.push_back("host clock modulation: through MSR 0x19A, put back when the run ends");
    else
        lines.push_back("host clock modulation: none (" +
                        (first ? first->msr_write_refusal : std::string("no processors")) +
                        "): reads show none, engaging fails");
    lines.push_back("chipset modulation: simulated, does not act on the host");
    lines.push_back("os power policy: simulated, does not act on the host");
    for (const auto& lack : hs::host_lacks(survey)) lines.push_back("host lacks: " + lack);
    return lines;
}

void put_back_all_modulation(HardwareState& hw) {
    if (!hw.host.backed) return;
    HostSide& side = host_side(hw);
    for (std::uint32_t slot = 0; slot < kMaxProcessors; ++slot) put_back(hw, side, slot);
}

}  // namespace platform::sim
