// Trees of the kernel's files standing in for a host's "/", built small and readable in a
// temporary folder: the processors and their topology, hwmon chips, cpufreq, cpuidle, the
// throttle counts, thermal zones with the cooling devices bound to them, power supplies, ACPI
// tables, /proc/cpuinfo and a file per processor standing in for /dev/cpu/N/msr. The named machines
// below are the fixtures the host readers are tested on; a HostTree also moves their readings as
// time passes, as the kernel would.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kelvo_test {

class HostTree {
public:
    HostTree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-host-XXXXXX").string();
        if (mkdtemp(pattern.data())) root_ = pattern;
    }
    HostTree(const HostTree&) = delete;
    HostTree& operator=(const HostTree&) = delete;
    ~HostTree() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }

    const std::filesystem::path& root() const { return root_; }

    // A file at a kernel path given without its leading "/".
    void file(const std::string& path, const std::string& text) {
        auto full = root_ / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary | std::ios::trunc) << text;
    }
    void number(const std::string& path, std::int64_t value) {
        file(path, std::to_string(value) + "\n");
    }
    void remove(const std::string& path) { std::filesystem::remove_all(root_ / path); }

    // ---- processors ----
    static std::string cpu_dir(std::uint32_t cpu) {
        return "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/";
    }
    void online(const std::string& list) { file("sys/devices/system/cpu/online", list + "\n"); }
    void cpu(std::uint32_t n, std::uint32_t core_id, std::int32_t package_id = 0) {
        number(cpu_dir(n) + "topology/core_id", core_id);
        number(cpu_dir(n) + "topology/physical_package_id", package_id);
    }
    // The processor's cpufreq, its cap (scaling_max_freq) at its top as the kernel starts it.
    void cpufreq(std::uint32_t cpu, std::uint32_t cur_mhz, std::uint32_t max_mhz) {
        number(cpu_dir(cpu) + "cpufreq/scaling_cur_freq", std::int64_t{cur_mhz} * 1000);
        number(cpu_dir(cpu) + "cpufreq/cpuinfo_max_freq", std::int64_t{max_mhz} * 1000);
        number(cpu_dir(cpu) + "cpufreq/scaling_max_freq", std::int64_t{max_mhz} * 1000);
    }
    // A cpufreq policy of its own folder (sys/devices/system/cpu/cpufreq/policyM) serving the
    // processors listed, as a kernel shows it where cpuN/cpufreq is not there.
    void cpufreq_policy(std::uint32_t m, const std::string& related_cpus, std::uint32_t max_mhz) {
        const std::string dir = policy_dir(m);
        file(dir + "related_cpus", related_cpus + "\n");
        number(dir + "cpuinfo_max_freq", std::int64_t{max_mhz} * 1000);
        number(dir + "scaling_max_freq", std::int64_t{max_mhz} * 1000);
    }
    void idle_states(std::uint32_t cpu, const std::vector<std::string>& names) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            file(idle_dir(cpu, k) + "name", names[k] + "\n");
            number(idle_dir(cpu, k) + "usage", 0);
        }
    }
    void throttle_counts(std::uint32_t cpu) {
        number(cpu_dir(cpu) + "thermal_throttle/core_throttle_count", 0);
        number(cpu_dir(cpu) + "thermal_throttle/package_throttle_count", 0);
    }

    // ---- sensors ----
    struct Temp {
        std::string label;  // "" for none
        double temp_c;
        std::optional<double> crit_c = std::nullopt, max_c = std::nullopt;
    };
    static std::string hwmon_dir(std::uint32_t chip) {
        return "sys/class/hwmon/hwmon" + std::to_string(chip) + "/";
    }
    void hwmon(std::uint32_t chip, const std::string& name, const std::vector<Temp>& temps,
               const std::vector<std::uint32_t>& fans_rpm = {}) {
        file(hwmon_dir(chip) + "name", name + "\n");
        for (std::size_t i = 0; i < temps.size(); ++i) {
            const std::string stem = hwmon_dir(chip) + "temp" + std::to_string(i + 1);
            if (!temps[i].label.empty()) file(stem + "_label", temps[i].label + "\n");
            number(stem + "_input", milli(temps[i].temp_c));
            if (temps[i].crit_c) number(stem + "_crit", milli(*temps[i].crit_c));
            if (temps[i].max_c) number(stem + "_max", milli(*temps[i].max_c));
        }
        for (std::size_t i = 0; i < fans_rpm.size(); ++i)
            number(hwmon_dir(chip) + "fan" + std::to_string(i + 1) + "_input", fans_rpm[i]);
    }
    struct Trip {
        std::string type;
        double temp_c;
    };
    static std::string zone_dir(std::uint32_t zone) {
        return "sys/class/thermal/thermal_zone" + std::to_string(zone) + "/";
    }
    void zone(std::uint32_t n, const std::string& type, double temp_c,
              const std::vector<Trip>& trips = {}) {
        file(zone_dir(n) + "type", type + "\n");
        number(zone_dir(n) + "temp", milli(temp_c));
        for (std::size_t k = 0; k < trips.size(); ++k) {
            const std::string stem = zone_dir(n) + "trip_point_" + std::to_string(k);
            file(stem + "_type", trips[k].type + "\n");
            number(stem + "_temp", milli(trips[k].temp_c));
        }
    }

    // A cooling device, not cooling (cur_state 0).
    static std::string cooling_dir(std::uint32_t device) {
        return "sys/class/thermal/cooling_device" + std::to_string(device) + "/";
    }
    void cooling_device(std::uint32_t n, const std::string& type, std::uint32_t max_state) {
        file(cooling_dir(n) + "type", type + "\n");
        number(cooling_dir(n) + "max_state", max_state);
        number(cooling_dir(n) + "cur_state", 0);
    }
    // The zone's cdevJ: a link to the device, serving its trip_point_K.
    void bind(std::uint32_t zone, std::uint32_t j, std::uint32_t device, std::int32_t trip) {
        const std::string link = zone_dir(zone) + "cdev" + std::to_string(j);
        std::filesystem::create_directories(root_ / zone_dir(zone));
        std::filesystem::create_symlink("../cooling_device" + std::to_string(device), root_ / link);
        number(link + "_trip_point", trip);
    }

    // ---- power, firmware, cpuinfo, registers ----
    void mains(const std::string& name, bool online) {
        file("sys/class/power_supply/" + name + "/type", "Mains\n");
        number("sys/class/power_supply/" + name + "/online", online ? 1 : 0);
    }
    void battery(const std::string& name, std::uint32_t percent, const std::string& status) {
        file("sys/class/power_supply/" + name + "/type", "Battery\n");
        number("sys/class/power_supply/" + name + "/capacity", percent);
        file("sys/class/power_supply/" + name + "/status", status + "\n");
    }
    void acpi_table(const std::string& signature, const std::string& bytes) {
        file("sys/firmware/acpi/tables/" + signature, bytes);
    }
    void cpuinfo(const std::string& model, const std::vector<double>& mhz) {
        std::string text;
        for (std::size_t i = 0; i < mhz.size(); ++i)
            text += "processor\t: " + std::to_string(i) + "\nvendor_id\t: GenuineOrvan\n" +
                    "model name\t: " + model + "\ncpu MHz\t\t: " + std::to_string(mhz[i]) +
                    "\nflags\t\t: fpu tsc msr\n\n";
        file("proc/cpuinfo", text);
    }
    // An 8-byte little-endian register in the processor's file standing in for its MSR device,
    // at 8 times its number (platform::host::stand_in_offset).
    void msr(std::uint32_t cpu, std::uint32_t reg, std::uint64_t value) {
        auto full = root_ / ("dev/cpu/" + std::to_string(cpu) + "/msr");
        std::filesystem::create_directories(full.parent_path());
        if (!std::filesystem::exists(full)) std::ofstream(full, std::ios::binary);
        std::fstream out(full, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff{reg} * 8);
        for (int i = 0; i < 8; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    std::uint64_t msr_value(std::uint32_t cpu, std::uint32_t reg) const {
        std::ifstream in(root_ / ("dev/cpu/" + std::to_string(cpu) + "/msr"), std::ios::binary);
        in.seekg(std::streamoff{reg} * 8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in.get())) << (8 * i);
        return v;
    }

    // ---- the driver: readings moving as time passes ----
    void set_hwmon_temp(std::uint32_t chip, std::uint32_t index, double temp_c) {
        number(hwmon_dir(chip) + "temp" + std::to_string(index) + "_input", milli(temp_c));
    }
    void set_zone_temp(std::uint32_t zone, double temp_c) {
        number(zone_dir(zone) + "temp", milli(temp_c));
    }
    void set_frequency(std::uint32_t cpu, std::uint32_t mhz) {
        number(cpu_dir(cpu) + "cpufreq/scaling_cur_freq", std::int64_t{mhz} * 1000);
    }
    // The OS or the firmware caps the processor's frequency (its top: the cap lifted).
    void set_max_freq(std::uint32_t cpu, std::uint32_t mhz) {
        number(cpu_dir(cpu) + "cpufreq/scaling_max_freq", std::int64_t{mhz} * 1000);
    }
    void set_policy_max_freq(std::uint32_t m, std::uint32_t mhz) {
        number(policy_dir(m) + "scaling_max_freq", std::int64_t{mhz} * 1000);
    }
    void set_cooling_state(std::uint32_t device, std::uint32_t state) {
        number(cooling_dir(device) + "cur_state", state);
    }
    void set_fan(std::uint32_t chip, std::uint32_t index, std::uint32_t rpm) {
        number(hwmon_dir(chip) + "fan" + std::to_string(index) + "_input", rpm);
    }
    // The processor entered idle state k `times` more times.
    void enter_idle(std::uint32_t cpu, std::size_t k, std::uint64_t times = 1) {
        bump(idle_dir(cpu, k) + "usage", times);
    }
    void throttle(std::uint32_t cpu, bool package = false) {
        bump(
            cpu_dir(cpu) + "thermal_throttle/" + (package ? "package" : "core") + "_throttle_count",
            1);
    }
    // The performance counters ran `mperf` ticks at `mhz` against a nominal `nominal_mhz`.
    void run_counters(std::uint32_t cpu, std::uint64_t mperf, std::uint32_t mhz,
                      std::uint32_t nominal_mhz) {
        msr(cpu, 0xE7, msr_value(cpu, 0xE7) + mperf);
        msr(cpu, 0xE8, msr_value(cpu, 0xE8) + mperf * mhz / nominal_mhz);
    }

private:
    static std::int64_t milli(double c) { return static_cast<std::int64_t>(c * 1000.0); }
    static std::string policy_dir(std::uint32_t m) {
        return "sys/devices/system/cpu/cpufreq/policy" + std::to_string(m) + "/";
    }
    static std::string idle_dir(std::uint32_t cpu, std::size_t k) {
        return cpu_dir(cpu) + "cpuidle/state" + std::to_string(k) + "/";
    }
    void bump(const std::string& path, std::uint64_t by) {
        std::ifstream in(root_ / path);
        std::uint64_t n = 0;
        in >> n;
        number(path, static_cast<std::int64_t>(n + by));
    }

    std::filesystem::path root_;
};

// ---- the fixtures ----

// A dual-core notebook: a per-core sensor for each core with TjMax in tempN_crit, a package
// sensor, cpufreq, idle states, throttle counts, an ACPI zone with a processor cooling device
// per processor bound to its passive trip and the fan to its active one, a package zone, mains
// and a battery, a fan, and the firmware's tables.
inline void notebook(HostTree& t) {
    t.online("0-1");
    t.cpu(0, 0);
    t.cpu(1, 1);
    t.hwmon(0, "acpitz", {{"", 48.0, 105.0}});
    t.hwmon(1, "coretemp",
            {{"Package id 0", 52.0, 105.0, 95.0},
             {"Core 0", 51.0, 105.0, 95.0},
             {"Core 1", 49.0, 105.0, 95.0}});
    t.hwmon(2, "thinkpad", {}, {2900});
    for (std::uint32_t c = 0; c < 2; ++c) {
        t.cpufreq(c, 1600, 2000);
        t.idle_states(c, {"POLL", "C1", "C1E", "C3", "C6"});
        t.throttle_counts(c);
    }
    t.zone(0, "acpitz", 48.0, {{"critical", 105.0}, {"passive", 90.0}, {"active", 70.0}});
    t.cooling_device(0, "Processor", 3);
    t.cooling_device(1, "Processor", 3);
    t.cooling_device(2, "Fan", 1);
    t.bind(0, 0, 0, 1);
    t.bind(0, 1, 1, 1);
    t.bind(0, 2, 2, 2);
    t.zone(1, "x86_pkg_temp", 52.0);
    t.mains("AC", true);
    t.battery("BAT0", 87, "Charging");
    t.acpi_table("FACP", std::string(276, '\x01'));
    t.acpi_table("DSDT", "DSDT" + std::string(60, '\x02'));
    t.cpuinfo("Orvan Mobile 2000 @ 2.00GHz", {1600.0, 1600.0});
}

// The notebook's files for two processors; more processors like them for up to 32.
inline void notebook_of(HostTree& t, std::uint32_t cpus) {
    notebook(t);
    if (cpus <= 2) return;
    t.online("0-" + std::to_string(cpus - 1));
    std::vector<HostTree::Temp> temps{{"Package id 0", 52.0, 105.0, 95.0}};
    for (std::uint32_t c = 0; c < cpus; ++c) {
        t.cpu(c, c);
        t.cpufreq(c, 1600, 2000);
        t.idle_states(c, {"POLL", "C1", "C1E", "C3", "C6"});
        t.throttle_counts(c);
        temps.push_back({"Core " + std::to_string(c), 50.0, 105.0, 95.0});
    }
    t.hwmon(1, "coretemp", temps);
}

// A desktop: one package sensor (k10temp's Tctl) and no per-core labels, its TjMax only as
// tempN_max; a disk's sensor beside it; no zones, no battery.
inline void desktop(HostTree& t) {
    t.online("0-3");
    t.cpu(0, 0);
    t.cpu(1, 1);
    t.cpu(2, 2);
    t.cpu(3, 3);
    t.hwmon(0, "nvme", {{"Composite", 38.0, 84.0}});
    t.hwmon(1, "k10temp", {{"Tctl", 61.5, std::nullopt, 95.0}, {"Tccd1", 58.0}});
    for (std::uint32_t c = 0; c < 4; ++c) t.cpufreq(c, 3400, 4200);
    t.mains("ACAD", true);
    t.cpuinfo("Orvan Desk 4200", {3400.0, 3400.0, 3400.0, 3400.0});
}

// cpufreq and idle states, but no thermal zones and no sensor at all.
inline void cpufreq_without_zones(HostTree& t) {
    t.online("0-1");
    t.cpu(0, 0);
    t.cpu(1, 1);
    for (std::uint32_t c = 0; c < 2; ++c) {
        t.cpufreq(c, 800, 2400);
        t.idle_states(c, {"POLL", "C1", "C2"});
    }
    t.cpuinfo("Orvan Plain", {800.0, 800.0});
}

// Model-specific registers that read and write (a file per processor at the registers'
// offsets), no cpufreq: the frequency comes from the performance counters; per-core sensors
// with an 85-degree TjMax.
inline void msr_machine(HostTree& t) {
    t.online("0-1");
    t.cpu(0, 0);
    t.cpu(1, 1);
    t.hwmon(0, "coretemp",
            {{"Package id 0", 60.0, 85.0}, {"Core 0", 60.0, 85.0}, {"Core 1", 57.0, 85.0}});
    for (std::uint32_t c = 0; c < 2; ++c) {
        t.msr(c, 0xCE, 0x1400);     // nominal ratio 20: 2000 MHz
        t.msr(c, 0xE7, 2'000'000);  // since power-on at 1600 MHz on the average
        t.msr(c, 0xE8, 1'600'000);
        t.msr(c, 0x19A, 0);
        t.msr(c, 0x19C, 0x88000000);
        t.idle_states(c, {"C1", "C2", "C3"});
    }
    t.zone(0, "acpitz", 55.0, {{"critical", 100.0}, {"passive", 95.0}});
    t.mains("AC", false);
    t.battery("BAT1", 40, "Discharging");
    t.cpuinfo("Orvan Mobile 2000 @ 2.00GHz", {2000.0, 2000.0});
}

// A virtual machine: processors and /proc/cpuinfo, nothing else.
inline void virtual_machine(HostTree& t) {
    t.online("0-1");
    t.cpu(0, 0, -1);
    t.cpu(1, 1, -1);
    t.cpuinfo("Orvan Virtual", {2399.998, 2399.998});
}

}  // namespace kelvo_test
