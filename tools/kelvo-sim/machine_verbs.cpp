// boot, off and status.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/power_broadcast.h"
#include "platform/services.h"
#include "platform/sim/controls.h"
#include "platform/sim/machine.h"
#include "platform/sim/machine_holders.h"
#include "platform/sim/status.h"
#include "verbs.h"

namespace kelvo_sim {
namespace {

namespace sim = platform::sim;

// Machines are booted, switched off, resumed and described here. status takes one snapshot with
// read_status and hands it to print_text or print_json, which add live readings and services from
// the simulator only when the machine is powered. The small helpers before them turn one part of
// the snapshot into a string, and those strings go straight into printf. Failures go through fail,
// which the other verbs share, so that a verb can print its reason and return its exit code in one
// statement.
std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// None leaves the switch and shares the final return with any value outside the enum, so the JSON
// always gets a word.
const char* block_word(sim::BlockSource source) {
    switch (source) {
        case sim::BlockSource::Processor:
            return "processor";
        case sim::BlockSource::Ptc:
            return "ptc";
        case sim::BlockSource::None:
            break;
    }
    return "none";
}

// "FADT rev 3 (244 bytes), duty offset 1 width 3; DSDT 123 bytes, processor block 0x1010 (processor
// object)"
std::string acpi_line(const sim::AcpiStatus& acpi) {
    // One buffer serves all the pieces, so its text must be added to line before the next snprintf
    // overwrites it.
    char buf[160];
    std::string line;
    if (const auto& f = acpi.fadt) {
        std::snprintf(buf, sizeof buf, "FADT rev %u (%u bytes)", f->revision, f->length);
        line = buf;
        // Only duty_offset is tested, yet duty_width is dereferenced too: this relies on the two
        // being set together. print_json relies on the same.
        if (f->duty_offset) {
            std::snprintf(buf, sizeof buf, ", duty offset %u width %u", *f->duty_offset,
                          *f->duty_width);
            line += buf;
        }
    } else {
        line = "no FADT";
    }
    if (const auto& d = acpi.dsdt) {
        std::snprintf(buf, sizeof buf, "; DSDT %u bytes, ", d->length);
        line += buf;
        if (d->block_from == sim::BlockSource::Processor)
            std::snprintf(buf, sizeof buf, "processor block 0x%x (processor object)",
                          d->processor_block);
        else if (d->block_from == sim::BlockSource::Ptc)
            std::snprintf(buf, sizeof buf, "processor block 0x%x (_PTC, bit width %u offset %u)",
                          d->processor_block, d->ptc_bit_width, d->ptc_bit_offset);
        else
            std::snprintf(buf, sizeof buf, "no processor block");
        line += buf;
    } else {
        line += "; no DSDT";
    }
    return line;
}

// "1a2b:27b9 at 00:1f.0, pm base 0x1000, modulation yes, duty offset 1 width 3"
std::string chipset_line(const sim::ChipsetProfile& c) {
    // The bus is the fixed text 00, just as the JSON writes "bus":0; only device and function come
    // from the profile.
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "%04x:%04x at 00:%02x.%x, pm base 0x%x, modulation %s, duty offset %u width %u",
                  c.vendor_id, c.device_id, c.pci_device, c.pci_function, c.pm_base,
                  c.modulation ? "yes" : "no", c.duty_offset, c.duty_width);
    return buf;
}

// "90.0 C", or "none" for a trip point the zone does not have.
std::string trip_text(double celsius) {
    // Zero or less means the trip point is absent, so a real 0 degrees cannot be shown. print_json
    // writes the raw number instead.
    if (celsius <= 0) return "none";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f C", celsius);
    return buf;
}

// Takes the friendly name, then the description, then "(no name)". The result is already UTF-8, so
// callers must not convert it again.
std::string port_name(const sim::PortStatus& p) {
    const std::string& shown = !p.friendly_name.empty() ? p.friendly_name : p.description;
    return platform::cp1252_to_utf8(shown.empty() ? "(no name)" : shown);
}

// "LPT1 - ECP Printer Port (LPT1), io 0x378-0x37f 0x778-0x77a, status 0x0100200a, open"
std::string port_line(const sim::PortStatus& p) {
    char buf[64];
    std::string line =
        platform::cp1252_to_utf8(p.name.empty() ? "-" : p.name) + " - " + port_name(p) + ", io";
    // The ranges carry their own leading space, which is why the text before them ends in "io"
    // without one.
    for (const auto& [base, end] : p.io) {
        std::snprintf(buf, sizeof buf, " 0x%x-0x%x", base, end);
        line += buf;
    }
    if (p.io.empty()) line += " none";
    std::snprintf(buf, sizeof buf, ", status 0x%08x", p.status);
    line += buf;
    if (p.problem) line += ", problem " + std::to_string(p.problem);
    if (p.held) line += ", open";
    return line;
}

// "busy since model 12.0 s, first throttled at 95.5 s"; empty before it was ever busy.
std::string firsts_text(const sim::ProcessorReadings& r) {
    char buf[96] = "";
    if (r.first_throttle_s >= 0)
        std::snprintf(buf, sizeof buf, "; first busy at model %.1f s, first throttled at %.1f s",
                      r.first_busy_s, r.first_throttle_s);
    else if (r.first_busy_s >= 0)
        std::snprintf(buf, sizeof buf, "; first busy at model %.1f s", r.first_busy_s);
    return buf;
}

// "Thermal Monitor at 100.0 C, model 176.6 s"; "none yet".
std::string spell_text(const sim::SpellReading& spell) {
    if (spell.cause.empty()) return "none yet";
    char buf[96];
    std::snprintf(buf, sizeof buf, " at %.1f C, model %.1f s", spell.temperature_c, spell.model_s);
    return spell.cause + buf;
}

// {"reason":"Thermal Monitor","temperature_c":100.0,"model_s":174.1}; null: nothing yet. A
// host processor without a sensor has no temperature (NaN): null.
std::string spell_json(const sim::SpellReading& spell) {
    if (spell.cause.empty()) return "null";
    char temperature[32] = "null";
    if (!std::isnan(spell.temperature_c))
        std::snprintf(temperature, sizeof temperature, "%.1f", spell.temperature_c);
    char buf[96];
    std::snprintf(buf, sizeof buf, ",\"temperature_c\":%s,\"model_s\":%.1f}", temperature,
                  spell.model_s);
    return "{\"reason\":" + json_string(spell.cause) + buf;
}

// "cpu 0 throttled by: Thermal Monitor at 100.0 C, model 176.6 s": what first slowed it under
// load, and what did in its latest busy spell where that is another.
std::string spells_line(const sim::ProcessorReadings& r) {
    std::string line =
        "cpu " + std::to_string(r.index) + " throttled by: " + spell_text(r.first_spell);
    if (r.latest_spell.model_s != r.first_spell.model_s)
        line += "; in its latest busy spell " + spell_text(r.latest_spell);
    return line;
}

// "fan: 2600 RPM, level 1 of 2 (0 fastest); heat sink to ambient 1.80 C/W (vents x1)" and the
// model's time.
void print_cooling(const sim::CoolingReadings& c) {
    std::printf("model time: %.1f s (%g x the clock), ambient %.1f C\n", c.model_s, c.acceleration,
                c.ambient_c);
    if (c.sink_c.empty()) {
        std::printf("cooling: dies to the ambient, no heat sink\n");
        return;
    }
    std::string fan = c.fan_failed      ? "failed"
                      : c.fan_level < 0 ? "off"
                                        : std::to_string(std::lround(c.fan_rpm)) + " RPM, level " +
                                              std::to_string(c.fan_level) + " of " +
                                              std::to_string(c.fan_levels) + " (0 fastest)";
    if (!c.fan_switched && !c.fan_failed) fan += ", always on";
    if (c.holding_share < 1.0)
        fan +=
            ", held off: processors at " + std::to_string(int(c.holding_share * 100 + 0.5)) + "%";
    std::printf("fan: %s; heat sink to ambient %.2f C/W (vents x%g)\n", fan.c_str(),
                c.cooling_c_per_w, c.vent_factor);
    for (std::size_t i = 0; i < c.sink_c.size(); ++i)
        std::printf("heat sink %zu: %.1f C\n", i, c.sink_c[i]);
    if (c.events_waiting) std::printf("events waiting: %u\n", c.events_waiting);
    for (const auto& e : c.events)
        std::printf("event at model %.1f s: %s\n", e.at_s, e.change.c_str());
}

void print_text(const sim::MachineStatus& s) {
    const auto& p = s.profile;
    std::printf("machine: %s\n", s.dir.c_str());
    std::printf("profile: %s%s%s\n", p.name.c_str(), p.description.empty() ? "" : " - ",
                p.description.c_str());
    std::printf("power: %s\n", s.powered ? "on" : "off");
    std::printf("os: %s %u.%u.%u %s\n", p.os.name.c_str(), p.os.major, p.os.minor, p.os.build,
                p.os.service_pack.c_str());
    std::printf("user: %s\n", p.administrator ? "administrator" : "standard user");
    std::printf("acpi: %s\n", acpi_line(s.acpi).c_str());
    std::printf("chipset: %s\n", chipset_line(p.chipset).c_str());
    if (!s.powered) return;
    std::printf("chipset now: P_CNT 0x%x\n", s.processor_control);
    for (const auto& line : s.host) std::printf("%s\n", line.c_str());
    std::printf("power source: %s\n", s.ac_power ? "AC" : "battery");
    std::printf("processors: %zu\n", s.processors.size());
    for (const auto& cpu : s.processors)
        std::printf("cpu %u: %s family %u model %u stepping %u apic %u%s%s\n", cpu.index,
                    cpu.vendor.c_str(), cpu.family, cpu.model, cpu.stepping, cpu.apic_id,
                    cpu.brand.empty() ? "" : " - ", cpu.brand.c_str());
    for (const auto& r : platform::sim::processor_readings()) {
        std::string forced;
        for (const auto& f : r.forced) forced += (forced.empty() ? " (pinned: " : ", ") + f;
        if (!forced.empty()) forced += ")";
        for (std::size_t k = 0; k < r.workloads.size(); ++k)
            forced += (k ? ", " : ", workload ") + r.workloads[k];
        char temperature[32] = "no sensor";
        if (!std::isnan(r.temperature_c))
            std::snprintf(temperature, sizeof temperature, "%.1f C", r.temperature_c);
        std::printf(
            "cpu %u now: %s, readout %u below TjMax %u, %u MHz, duty 0x%x, thermal monitor %s, C%u, load %.0f%%%s\n",
            r.index, temperature, r.readout, r.tjmax_c, r.mhz, r.duty,
            r.thermal_monitor_active ? "active" : "idle", r.idle_state == 0 ? 0 : r.idle_state + 1,
            r.load * 100, forced.c_str());
        // What limits the frequency and the cooling are the thermal model's: a host machine has
        // none running.
        if (s.host.empty()) {
            std::printf("cpu %u frequency: %s%s\n", r.index, r.limited_by.c_str(),
                        firsts_text(r).c_str());
            std::printf("%s\n", spells_line(r).c_str());
        }
    }
    if (s.host.empty())
        if (auto c = platform::sim::cooling_readings()) print_cooling(*c);
    auto services = platform::services::list_services();
    std::printf("services: %zu\n", services.size());
    for (const auto& svc : services)
        std::printf("service %s: %s, image %s\n", svc.config.name.c_str(),
                    svc.running ? "running" : "stopped",
                    platform::cp1252_to_utf8(svc.config.image_path).c_str());
    for (const auto& line : fault_lines()) std::printf("fault: %s\n", line.c_str());
    auto zones = platform::sim::zone_readings();
    std::printf("thermal zones: %zu\n", p.thermal_zones.size());
    for (std::size_t i = 0; i < p.thermal_zones.size(); ++i) {
        const auto& z = p.thermal_zones[i];
        std::printf("zone %zu: %s passive %s critical %s", i, z.name.c_str(),
                    trip_text(z.passive_c).c_str(), trip_text(z.critical_c).c_str());
        if (i < zones.size()) {
            std::printf(", now %.1f C", zones[i].temperature_c);
            if (zones[i].passive_share < 1.0)
                std::printf(", passive cooling %.0f%%", zones[i].passive_share * 100);
        }
        std::printf("\n");
    }
    std::printf("ports: %zu\n", s.ports.size());
    for (std::size_t i = 0; i < s.ports.size(); ++i)
        std::printf("port %zu: %s\n", i, port_line(s.ports[i]).c_str());
}

void print_json(const sim::MachineStatus& s) {
    const auto& p = s.profile;
    std::printf(
        "{\"machine\":%s,\"booted\":true,\"profile\":%s,\"description\":%s,"
        "\"powered\":%s,\"os\":{\"name\":%s,\"major\":%u,\"minor\":%u,\"build\":%u,"
        "\"service_pack\":%s},\"administrator\":%s",
        json_string(s.dir.string()).c_str(), json_string(p.name).c_str(),
        json_string(p.description).c_str(), s.powered ? "true" : "false",
        json_string(p.os.name).c_str(), p.os.major, p.os.minor, p.os.build,
        json_string(p.os.service_pack).c_str(), p.administrator ? "true" : "false");
    const auto& c = p.chipset;
    std::printf(
        ",\"chipset\":{\"vendor_id\":%u,\"device_id\":%u,\"bus\":0,\"device\":%u,\"function\":%u,"
        "\"pm_base\":%u,\"modulation\":%s,\"duty_offset\":%u,\"duty_width\":%u}",
        c.vendor_id, c.device_id, c.pci_device, c.pci_function, c.pm_base,
        c.modulation ? "true" : "false", c.duty_offset, c.duty_width);
    std::printf(",\"acpi\":{");
    if (const auto& f = s.acpi.fadt) {
        std::printf("\"fadt\":{\"revision\":%u,\"length\":%u", f->revision, f->length);
        if (f->duty_offset)
            std::printf(",\"duty_offset\":%u,\"duty_width\":%u", *f->duty_offset, *f->duty_width);
        std::printf("}%s", s.acpi.dsdt ? "," : "");
    }
    if (const auto& d = s.acpi.dsdt)
        std::printf("\"dsdt\":{\"length\":%u,\"block_from\":\"%s\",\"processor_block\":%u}",
                    d->length, block_word(d->block_from), d->processor_block);
    std::printf("}");
    if (s.powered) {
        std::printf(",\"processor_block_control\":%u", s.processor_control);
        if (!s.host.empty()) {
            std::printf(",\"host\":[");
            for (std::size_t i = 0; i < s.host.size(); ++i)
                std::printf("%s%s", i ? "," : "", json_string(s.host[i]).c_str());
            std::printf("]");
        }
        std::printf(",\"ac_power\":%s,\"processors\":[", s.ac_power ? "true" : "false");
        for (std::size_t i = 0; i < s.processors.size(); ++i) {
            const auto& cpu = s.processors[i];
            std::printf(
                "%s{\"index\":%u,\"vendor\":%s,\"family\":%u,\"model\":%u,"
                "\"stepping\":%u,\"apic_id\":%u,\"brand\":%s}",
                i ? "," : "", cpu.index, json_string(cpu.vendor).c_str(), cpu.family, cpu.model,
                cpu.stepping, cpu.apic_id, json_string(cpu.brand).c_str());
        }
        std::printf("],\"throttled_by\":[");
        auto readings = platform::sim::processor_readings();
        for (std::size_t i = 0; i < readings.size(); ++i)
            std::printf("%s{\"cpu\":%u,\"first\":%s,\"latest_busy_spell\":%s}", i ? "," : "",
                        readings[i].index, spell_json(readings[i].first_spell).c_str(),
                        spell_json(readings[i].latest_spell).c_str());
        std::printf("],\"thermal_zones\":[");
        auto zones = platform::sim::zone_readings();
        for (std::size_t i = 0; i < p.thermal_zones.size(); ++i) {
            const auto& z = p.thermal_zones[i];
            std::printf("%s{\"name\":%s,\"passive_c\":%g,\"critical_c\":%g", i ? "," : "",
                        json_string(z.name).c_str(), z.passive_c, z.critical_c);
            if (i < zones.size())
                std::printf(",\"temperature_c\":%.1f,\"passive_share\":%.3f",
                            zones[i].temperature_c, zones[i].passive_share);
            std::printf("}");
        }
        std::printf("]");
        if (auto c = platform::sim::cooling_readings()) {
            std::printf(
                ",\"model_s\":%.3f,\"cooling\":{\"fan_level\":%d,\"fan_failed\":%s,"
                "\"fan_rpm\":%ld,\"cooling_c_per_w\":%.3f,\"sinks_c\":[",
                c->model_s, c->fan_level, c->fan_failed ? "true" : "false", std::lround(c->fan_rpm),
                c->cooling_c_per_w);
            for (std::size_t i = 0; i < c->sink_c.size(); ++i)
                std::printf("%s%.1f", i ? "," : "", c->sink_c[i]);
            std::printf("],\"events_waiting\":[");
            for (std::size_t i = 0; i < c->events.size(); ++i)
                std::printf("%s{\"at_s\":%.3f,\"change\":%s}", i ? "," : "", c->events[i].at_s,
                            json_string(c->events[i].change).c_str());
            std::printf("]}");
        }
        std::printf(",\"ports\":[");
        for (std::size_t i = 0; i < s.ports.size(); ++i) {
            const auto& port = s.ports[i];
            std::printf(
                "%s{\"name\":%s,\"display_name\":%s,\"status\":%u,\"problem\":%u,\"open\":%s,\"io\":[",
                i ? "," : "", json_string(platform::cp1252_to_utf8(port.name)).c_str(),
                json_string(port_name(port)).c_str(), port.status, port.problem,
                port.held ? "true" : "false");
            for (std::size_t k = 0; k < port.io.size(); ++k)
                std::printf("%s[%u,%u]", k ? "," : "", port.io[k].first, port.io[k].second);
            std::printf("]}");
        }
        std::printf("],\"services\":[");
        auto services = platform::services::list_services();
        for (std::size_t i = 0; i < services.size(); ++i)
            std::printf(
                "%s{\"name\":%s,\"running\":%s,\"image\":%s}", i ? "," : "",
                json_string(services[i].config.name).c_str(),
                services[i].running ? "true" : "false",
                json_string(platform::cp1252_to_utf8(services[i].config.image_path)).c_str());
        std::printf("]");
    }
    std::printf("}\n");
}

// How long the programs asked to end by --force have to end, as a window's Exit takes.
constexpr std::chrono::seconds kHoldersEndWithin{10};

// The programs that use the machine keep it from being booted or powered off under them;
// --force asks them to end first. A non-zero status after a one-line reason, or nullopt.
std::optional<int> refuse_while_held(const std::filesystem::path& machine, const char* what,
                                     const char* verb, bool force) {
    auto holders = force ? sim::end_machine_holders(machine, kHoldersEndWithin)
                         : sim::machine_holders(machine);
    if (holders.empty()) return std::nullopt;
    std::string why = std::string("cannot ") + what + ": programs ";
    if (force)
        return fail(why + "still use the machine in " + machine.string() + " " +
                    std::to_string(kHoldersEndWithin.count()) +
                    " s after they were asked to end: " + sim::holders_text(holders));
    return fail(why + "use the machine in " + machine.string() + ": " + sim::holders_text(holders) +
                "; end them, or " + verb + " --force to end them first");
}

}  // namespace

// The reason goes to standard error, which keeps standard output free for results such as the
// JSON. The return value must stay non-zero, because need_powered's callers test it to decide
// whether to stop.
int fail(const std::string& reason) {
    std::fprintf(stderr, "kelvo-sim: %s\n", reason.c_str());
    return 1;
}

int boot(const std::filesystem::path& machine, const std::string& profile,
         std::optional<double> acceleration, bool force, bool host) {
    auto loaded = sim::load_profile(profile);
    if (!loaded.profile) {
        int status = fail("bad profile: " + loaded.error);
        if (loaded.error.starts_with("no profile named")) {
            std::fprintf(stderr, "the shipped profiles (kelvo-sim profiles):\n");
            for (const auto& line : profile_lines()) std::fprintf(stderr, "  %s\n", line.c_str());
        }
        return status;
    }
    if (acceleration) loaded.profile->thermal.acceleration = *acceleration;
    loaded.profile->host.backed = host;
    if (auto refused = refuse_while_held(machine, "boot", "boot", force)) return *refused;
    for (const auto& warning : sim::zone_air_warnings(*loaded.profile))
        std::fprintf(stderr, "kelvo-sim: warning: %s\n", warning.c_str());
    auto result = sim::boot(machine, *loaded.profile);
    if (!result.ok) return fail(result.error);
    std::printf("booted %s from profile %s%s\n", machine.c_str(), loaded.profile->name.c_str(),
                host ? ", its hardware the host's" : "");
    // What the host lacks and what does not act on it, said once at boot (and in status).
    if (host)
        for (const auto& line : sim::read_status(machine).host) std::printf("%s\n", line.c_str());
    // A profile of one's own that forgot its zones boots, but the readings it lacks then are
    // easily taken for a fault of the tool (a host machine's zones are the host's).
    if (!host && loaded.profile->thermal_zones.empty())
        std::fprintf(stderr,
                     "kelvo-sim: warning: profile %s has no [[thermal_zone]]: no zone temperature "
                     "to read, no trip point for the fan (it runs at its fastest) and no passive "
                     "cooling\n",
                     loaded.profile->name.c_str());
    return 0;
}

int off(const std::filesystem::path& machine, bool force) {
    if (!sim::is_booted(machine)) return fail("no machine in " + machine.string());
    if (auto refused = refuse_while_held(machine, "power off", "off", force)) return *refused;
    auto result = sim::power_off(machine);
    if (!result.ok) return fail(result.error);
    std::printf("%s is off\n", machine.c_str());
    return 0;
}

int resume(const std::filesystem::path& machine) {
    if (!sim::is_booted(machine))
        return fail("no machine in " + machine.string() + " (boot it first)");
    // The boot check comes first so that a false result here can be reported as a machine that is
    // off.
    if (!platform::power::deliver_resume()) return fail(machine.string() + " is off");
    std::printf("resume delivered\n");
    return 0;
}

int status(const std::filesystem::path& machine, bool json) {
    auto s = sim::read_status(machine);
    // print_json writes "booted":true as fixed text, which holds only because of this return. With
    // no machine, even the JSON form gives just the error message and exit code 1.
    if (!s.booted) return fail("no machine in " + machine.string() + " (boot it first)");
    if (json)
        print_json(s);
    else
        print_text(s);
    return 0;
}

}  // namespace kelvo_sim
