// A profile written out whole: every key of every section with the value the machine gets,
// the defaults the reader fills in included, so that the model's numbers can be seen and
// changed in one file, which reads back as the same machine.
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/profile.h"

namespace platform::sim {
namespace {

std::string text(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string number(double value) {
    char digits[64];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    std::string out(digits, end);
    // Shortest digits that read back as the same double; a TOML float keeps its point.
    if (out.find_first_of(".eni") == std::string::npos) out += ".0";
    return out;
}

std::string whole(std::uint32_t value) {
    return std::to_string(value);
}

std::string hex(std::uint32_t value, int digits = 4) {
    char out[16];
    std::snprintf(out, sizeof out, "0x%0*X", digits, value);
    return out;
}

std::string truth(bool value) {
    return value ? "true" : "false";
}

std::string numbers(const std::vector<double>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + number(values[i]);
    return out + "]";
}

std::string io_config(const std::vector<IoRangeProfile>& ranges) {
    std::string out = "[";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        out += i ? ", " : "";
        out += ranges[i].readable
                   ? "[" + hex(ranges[i].base, 3) + ", " + hex(ranges[i].end, 3) + "]"
                   : "\"unreadable\"";
    }
    return out + "]";
}

class Writer {
public:
    void section(const char* name) { out_ += std::string(out_.empty() ? "" : "\n") + name + "\n"; }
    void key(const char* name, const std::string& value, const char* why = nullptr) {
        out_ += std::string(name) + " = " + value;
        if (why) out_ += "   # " + std::string(why);
        out_ += "\n";
    }
    // A key whose default depends on the rest of the machine: shown, not set.
    void unset(const char* name, const std::string& value, const char* why) {
        out_ += "# " + std::string(name) + " = " + value + "   # " + why + "\n";
    }
    void comment(const std::string& line) { out_ += "# " + line + "\n"; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

void write_processor(Writer& w, const ProcessorProfile& p) {
    w.section("[processor]");
    w.key("vendor", text(p.vendor));
    w.key("family", whole(p.family));
    w.key("model", whole(p.model));
    w.key("stepping", whole(p.stepping));
    w.key("type", whole(p.type));
    w.key("count", whole(p.count), "logical processors");
    w.key("brand", text(p.brand));
    w.key("max_leaf", whole(p.max_leaf));
    w.key("features_edx", hex(p.features_edx, 8), "CPUID leaf 1 EDX");
    w.key("features_ecx", hex(p.features_ecx, 8), "CPUID leaf 1 ECX");
    w.key("logical_per_package", whole(p.logical_per_package));
    w.key("cores_per_package", whole(p.cores_per_package));
    w.key("tjmax_85", truth(p.tjmax_85), "true: an 85 C part, else TjMax 100 C");
    w.key("cpuid_available", truth(p.cpuid_available));
    w.key("max_mhz", whole(p.max_mhz), "MHz, the top operating point");
    w.key("thermal_monitor", truth(p.thermal_monitor));
    w.key("thermal_interrupt", hex(p.thermal_interrupt, 8));
}

void write_chipset(Writer& w, const ChipsetProfile& c) {
    w.section("[chipset]");
    w.key("vendor_id", hex(c.vendor_id));
    w.key("device_id", hex(c.device_id));
    w.key("modulation", truth(c.modulation));
    w.key("pm_base", hex(c.pm_base), "the processor block at +0x10");
    w.key("duty_offset", whole(c.duty_offset));
    w.key("duty_width", whole(c.duty_width));
    w.key("pci_device", whole(c.pci_device));
    w.key("pci_function", whole(c.pci_function));
}

void write_acpi(Writer& w, const AcpiProfile& a, const ChipsetProfile& c) {
    w.section("[acpi]");
    w.key("pblk", text(a.pblk == BlockSource::Processor ? "processor"
                       : a.pblk == BlockSource::Ptc     ? "ptc"
                                                        : "none"));
    w.key("fadt_revision", whole(a.fadt_revision));
    if (a.duty_offset)
        w.key("duty_offset", whole(*a.duty_offset));
    else
        w.unset("duty_offset", whole(c.duty_offset), "the chipset's unless given");
    if (a.duty_width)
        w.key("duty_width", whole(*a.duty_width));
    else
        w.unset("duty_width", whole(c.duty_width), "the chipset's unless given");
    w.key("ptc_bit_width", whole(a.ptc_bit_width));
    w.key("ptc_bit_offset", whole(a.ptc_bit_offset));
    w.key("oem_id", text(a.oem_id));
    w.key("oem_table_id", text(a.oem_table_id));
    if (!a.fadt_file.empty()) w.key("fadt_file", text(a.fadt_file));
    if (!a.dsdt_file.empty()) w.key("dsdt_file", text(a.dsdt_file));
    if (a.fadt_file.empty()) w.unset("fadt_file", text("fadt.bin"), "a dumped table, else built");
    if (a.dsdt_file.empty()) w.unset("dsdt_file", text("dsdt.bin"), "a dumped table, else built");
}

void write_thermal(Writer& w, const ThermalProfile& t) {
    w.section("[thermal]");
    w.key("idle_c", number(t.idle_c), "C, each die at power-on");
    w.key("ambient_c", number(t.ambient_c), "C, the air round the heat sink");
    w.key("r_c_per_w", number(t.r_c_per_w), "C/W, a core's die to the shared die and spreader");
    w.key("c_j_per_c", number(t.c_j_per_c), "J/C, a die's heat capacity");
    w.key("sink_c_per_w", number(t.sink_c_per_w), "C/W, the heat sink to the air, the fan still");
    w.key("sink_j_per_c", number(t.sink_j_per_c), "J/C, the heat sink's capacity");
    w.key("spreader_c_per_w", number(t.spreader_c_per_w),
          "C/W, the shared die and spreader to the heat sink");
    w.key("spreader_j_per_c", number(t.spreader_j_per_c), "J/C, the spreader's capacity");
    if (t.idle_w >= 0)
        w.key("idle_w", number(t.idle_w), "W, a core with nothing running, in every idle state");
    else
        w.unset("idle_w", number(1.5), "one idle power a core, instead of one per idle state");
    w.key("idle_c1_w", number(t.idle_c1_w), "W, a package in C1 (and C2)");
    w.key("idle_c3_w", number(t.idle_c3_w), "W, a package in C3");
    w.key("idle_c4_w", number(t.idle_c4_w), "W, a package in C4");
    w.key("dynamic_w", number(t.dynamic_w), "W, added at workload level 100");
    w.key("top_v", number(t.top_v), "V at the top operating point");
    w.key("lowest_v", number(t.lowest_v), "V at the lowest, never above top_v");
    w.key("leakage_w", number(t.leakage_w), "W, a busy core's leakage at 100 C");
    w.key("leakage_doubling_c", number(t.leakage_doubling_c), "C, the leakage doubles every");
    w.key("acceleration", number(t.acceleration), "model seconds per second");
    w.key("tm_hysteresis_c", number(t.tm_hysteresis_c), "C below TjMax");
    w.key("idle_cstate", whole(t.idle_cstate), "the deepest idle state, 2: C3");
    w.key("load", text(t.measured_load ? "measured" : "level"));
    w.key("out_of_range", truth(t.out_of_range));

    w.section("[fan]");
    w.key("levels_c_per_w", numbers(t.fan.levels_c_per_w), "C/W per level, fastest first");
    // One speed a level, as the machine takes them (a level without one turns at 0).
    std::vector<double> rpm = t.fan.levels_rpm;
    rpm.resize(t.fan.levels_c_per_w.size(), 0.0);
    w.key("levels_rpm", numbers(rpm), "the speed at each level, fastest first");
    w.key("zone", whole(t.fan.zone), "the zone whose active trip points switch it");
    w.key("hysteresis_c", number(t.fan.hysteresis_c));
    w.key("failed", truth(t.fan.failed));
    w.key("vent_factor", number(t.fan.vent_factor));
}

void write_events(Writer& w, const std::vector<EventProfile>& events) {
    for (const auto& e : events) {
        w.section("[[event]]");
        w.key("at_s", number(e.at_s), "model seconds after power-on");
        switch (e.kind) {
            case EventProfile::Kind::Ambient:
                w.key("ambient_c", number(e.value));
                break;
            case EventProfile::Kind::Fan:
                w.key("fan", text(e.value == 0 ? "failed" : "running"));
                break;
            case EventProfile::Kind::Vents:
                w.key("vent_factor", number(e.value));
                break;
            case EventProfile::Kind::Power:
                w.key("power", text(e.value != 0 ? "ac" : "battery"));
                break;
        }
    }
}

void write_os(Writer& w, const Profile& p) {
    const OsProfile& o = p.os;
    w.section("[os]");
    w.key("name", text(o.name));
    w.key("major", whole(o.major));
    w.key("minor", whole(o.minor));
    w.key("build", whole(o.build));
    w.key("platform_id", whole(o.platform_id), "2: the NT family");
    w.key("service_pack", text(o.service_pack));
    w.key("extended", truth(o.extended));
    w.key("product_type", whole(o.product_type), "1 workstation, 2 domain controller, 3 server");
    w.key("suite_mask", hex(o.suite_mask));
    w.key("service_pack_major", whole(o.service_pack_major));
    w.key("service_pack_minor", whole(o.service_pack_minor));
    w.key("product_options", text(o.product_options));
    w.key("version_fails", truth(o.version_fails));

    w.section("[user]");
    w.key("administrator", truth(p.administrator));
}

void write_policy(Writer& w, const char* name, const PowerPolicyProfile& policy) {
    w.section(name);
    w.key("dynamic_throttle", whole(policy.dynamic_throttle),
          "0 none, 1 constant, 2 degrade, 3 adaptive");
    w.key("forced_throttle", whole(policy.forced_throttle), "percent");
    w.key("min_throttle", whole(policy.min_throttle), "percent");
    w.key("fan_throttle_tolerance", whole(policy.fan_throttle_tolerance), "percent");
}

void write_power(Writer& w, const Profile& p) {
    w.section("[power]");
    w.key("source", text(p.ac_power ? "ac" : "battery"));
    std::string states = "[";
    for (std::size_t i = 0; i < p.power.sleep_states.size(); ++i)
        states += (i ? ", " : "") + whole(p.power.sleep_states[i]);
    w.key("sleep_states", states + "]");
    w.key("cooling_mode", text(p.power.passive_cooling ? "passive" : "active"));
    w.key("processor_min_throttle", whole(p.power.processor_min_throttle), "percent");
    w.key("battery", truth(p.power.battery));
    w.key("battery_capacity_mwh", whole(p.power.battery_capacity_mwh), "mWh");
    w.key("battery_percent", whole(p.power.battery_percent), "percent");
    write_policy(w, "[power.ac]", p.ac_policy);
    write_policy(w, "[power.dc]", p.dc_policy);
}

void write_zones(Writer& w, const Profile& p) {
    if (p.thermal_zones.empty()) {
        w.section("# No [[thermal_zone]]: the machine has no thermal zones.");
        return;
    }
    std::uint32_t all = p.processor.count >= 32 ? 0xFFFFFFFF : (1u << p.processor.count) - 1;
    for (std::size_t i = 0; i < p.thermal_zones.size(); ++i) {
        const auto& z = p.thermal_zones[i];
        w.section("[[thermal_zone]]");
        w.key("name", text(z.name));
        if (z.ambient_c)
            w.key("ambient_c", number(*z.ambient_c), "C, the air round its sensor");
        else
            w.unset("ambient_c", number(35.0), "the room's (thermal.ambient_c) unless warmer");
        w.key("passive_c", number(z.passive_c), "C; 0 or below: none");
        w.key("critical_c", number(z.critical_c), "C; 0 or below: none");
        w.key("active_c", numbers(z.active_c), "C, hottest first");
        w.key("tc1", whole(z.tc1));
        w.key("tc2", whole(z.tc2));
        if (z.processors)
            w.key("processors", hex(*z.processors, 8));
        else
            w.unset("processors", hex(all, 8), "every processor unless given");
        w.key("sampling_period", whole(z.sampling_period), "tenths of a second");
        if (z.fixed_size)
            w.key("fixed_size", truth(*z.fixed_size));
        else
            w.unset("fixed_size", truth(i % 2 == 0), "fixed for the even zones unless given");
    }
}

void write_ports(Writer& w, const std::vector<PortProfile>& ports) {
    if (ports.empty()) return;  // "port = []" stands with the keys before the sections
    for (const auto& port : ports) {
        w.section("[[port]]");
        w.key("name", text(port.name));
        w.key("friendly_name", text(port.friendly_name));
        w.key("description", text(port.description));
        w.key("class_name", text(port.class_name));
        w.key("class_guid", text(port.class_guid));
        w.key("status", hex(port.status, 8));
        w.key("problem", whole(port.problem));
        w.key("status_unreadable", truth(port.status_unreadable));
        w.key("no_display_class", truth(port.no_display_class));
        for (auto [key, config] :
             {std::pair{"io", &port.allocated}, std::pair{"forced_io", &port.forced},
              std::pair{"boot_io", &port.boot}}) {
            if (*config)
                w.key(key, io_config(**config));
            else
                w.unset(key, "[[base, end], ...]", "the device has no such configuration");
        }
        w.key("opens", truth(port.opens));
        w.key("open_error", whole(port.open_error));
        w.key("property_error",
              "{ friendly_name = " + whole(port.property_error[0]) +
                  ", description = " + whole(port.property_error[1]) +
                  ", class_name = " + whole(port.property_error[2]) +
                  ", class_guid = " + whole(port.property_error[3]) + " }",
              "0: each property reads as given");
    }
}

}  // namespace

std::string profile_template(const Profile& p) {
    Writer w;
    w.comment("The profile " + p.name + " with every key the machine reads, each at the value it");
    w.comment("gets: change any of them and boot with kelvo-sim boot --profile FILE.");
    w.key("description", text(p.description));
    if (p.ports.empty()) w.key("port", "[]", "the device manager lists no port");
    write_processor(w, p.processor);
    write_chipset(w, p.chipset);
    write_acpi(w, p.acpi, p.chipset);
    write_thermal(w, p.thermal);
    write_os(w, p);
    write_power(w, p);
    write_zones(w, p);
    write_ports(w, p.ports);
    write_events(w, p.events);
    return w.take();
}

}  // namespace platform::sim
