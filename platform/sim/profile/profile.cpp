#include "platform/sim/profile.h"

#include <toml++/toml.h>
#include <initializer_list>

#include "platform/files.h"
#include "platform/os.h"
#include "sim/profile/profile_reader.h"

namespace platform::sim {
namespace {

namespace fs = std::filesystem;

void read_processor(Reader& r, const toml::table& t, ProcessorProfile& p) {
    const std::string where = "processor.";
    r.known_keys(
        t, where,
        {"vendor", "family", "model", "stepping", "type", "count", "brand", "max_leaf",
         "features_edx", "features_ecx", "logical_per_package", "cores_per_package", "tjmax_85",
         "cpuid_available", "max_mhz", "thermal_monitor", "thermal_interrupt"});
    r.get(t, where, "vendor", p.vendor);
    r.get(t, where, "family", p.family);
    r.get(t, where, "model", p.model);
    r.get(t, where, "stepping", p.stepping);
    r.get(t, where, "type", p.type);
    r.get(t, where, "count", p.count);
    r.get(t, where, "brand", p.brand);
    r.get(t, where, "max_leaf", p.max_leaf);
    r.get(t, where, "features_edx", p.features_edx);
    r.get(t, where, "features_ecx", p.features_ecx);
    r.get(t, where, "logical_per_package", p.logical_per_package);
    r.get(t, where, "cores_per_package", p.cores_per_package);
    r.get(t, where, "tjmax_85", p.tjmax_85);
    r.get(t, where, "cpuid_available", p.cpuid_available);
    r.get(t, where, "max_mhz", p.max_mhz);
    r.get(t, where, "thermal_monitor", p.thermal_monitor);
    r.get(t, where, "thermal_interrupt", p.thermal_interrupt);
    if (p.vendor.size() != 12) r.fail("processor.vendor must be 12 characters");
    if (p.brand.size() > 47) r.fail("processor.brand must be at most 47 characters");
}

void read_chipset(Reader& r, const toml::table& t, ChipsetProfile& c) {
    const std::string where = "chipset.";
    r.known_keys(t, where,
                 {"vendor_id", "device_id", "modulation", "pm_base", "duty_offset", "duty_width",
                  "pci_device", "pci_function"});
    r.get(t, where, "vendor_id", c.vendor_id);
    r.get(t, where, "device_id", c.device_id);
    r.get(t, where, "modulation", c.modulation);
    r.get(t, where, "pm_base", c.pm_base);
    r.get(t, where, "duty_offset", c.duty_offset);
    r.get(t, where, "duty_width", c.duty_width);
    r.get(t, where, "pci_device", c.pci_device);
    r.get(t, where, "pci_function", c.pci_function);
}

// The header's identifying strings name registry keys: printable, no backslash.
bool fits_header(const std::string& text, std::size_t size) {
    if (text.size() > size) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E || c == '\\') return false;
    return true;
}

void read_acpi(Reader& r, const toml::table& t, AcpiProfile& a) {
    const std::string where = "acpi.";
    r.known_keys(t, where,
                 {"pblk", "fadt_revision", "duty_offset", "duty_width", "ptc_bit_width",
                  "ptc_bit_offset", "oem_id", "oem_table_id", "fadt_file", "dsdt_file"});
    std::string pblk = "processor";
    r.get(t, where, "pblk", pblk);
    if (pblk == "processor")
        a.pblk = BlockSource::Processor;
    else if (pblk == "ptc")
        a.pblk = BlockSource::Ptc;
    else if (pblk == "none")
        a.pblk = BlockSource::None;
    else
        r.fail("acpi.pblk must be \"processor\", \"ptc\" or \"none\"");
    r.get(t, where, "fadt_revision", a.fadt_revision);
    r.get(t, where, "duty_offset", a.duty_offset);
    r.get(t, where, "duty_width", a.duty_width);
    r.get(t, where, "ptc_bit_width", a.ptc_bit_width);
    r.get(t, where, "ptc_bit_offset", a.ptc_bit_offset);
    r.get(t, where, "oem_id", a.oem_id);
    r.get(t, where, "oem_table_id", a.oem_table_id);
    r.get(t, where, "fadt_file", a.fadt_file);
    r.get(t, where, "dsdt_file", a.dsdt_file);
    if (!fits_header(a.oem_id, 6))
        r.fail("acpi.oem_id must be at most 6 printable characters, no backslash");
    if (!fits_header(a.oem_table_id, 8))
        r.fail("acpi.oem_table_id must be at most 8 printable characters, no backslash");
}

void read_os(Reader& r, const toml::table& t, OsProfile& os) {
    const std::string where = "os.";
    r.known_keys(t, where,
                 {"name", "major", "minor", "build", "platform_id", "service_pack", "extended",
                  "product_type", "suite_mask", "service_pack_major", "service_pack_minor",
                  "product_options", "version_fails"});
    r.get(t, where, "name", os.name);
    r.get(t, where, "major", os.major);
    r.get(t, where, "minor", os.minor);
    r.get(t, where, "build", os.build);
    r.get(t, where, "platform_id", os.platform_id);
    r.get(t, where, "service_pack", os.service_pack);
    r.get(t, where, "extended", os.extended);
    r.get(t, where, "product_type", os.product_type);
    r.get(t, where, "suite_mask", os.suite_mask);
    r.get(t, where, "service_pack_major", os.service_pack_major);
    r.get(t, where, "service_pack_minor", os.service_pack_minor);
    r.get(t, where, "product_options", os.product_options);
    r.get(t, where, "version_fails", os.version_fails);
    if (os.service_pack.size() > 127) r.fail("os.service_pack must be at most 127 bytes");
    bool printable = os.product_options.size() <= 63;
    for (unsigned char c : os.product_options) printable = printable && c >= 0x20 && c <= 0x7E;
    if (!printable) r.fail("os.product_options must be at most 63 printable characters");
}

}  // namespace

LoadedProfile parse_profile(const std::string& toml_text, const std::string& name) {
    std::string error;
    auto parsed = parse_toml(toml_text, name, error);
    if (!parsed) return {std::nullopt, error};
    const toml::table& root = *parsed;
    Reader r;
    Profile p;
    p.name = name;
    p.source = toml_text;
    r.known_keys(root, "",
                 {"description", "processor", "chipset", "thermal", "fan", "event", "os", "user",
                  "power", "thermal_zone", "acpi", "port", "host"});
    r.get(root, "", "description", p.description);
    if (const auto* t = r.section(root, "processor")) read_processor(r, *t, p.processor);
    if (const auto* t = r.section(root, "chipset")) read_chipset(r, *t, p.chipset);
    if (const auto* t = r.section(root, "thermal")) {
        r.known_keys(*t, "thermal.",
                     {"idle_c",
                      "out_of_range",
                      "ambient_c",
                      "r_c_per_w",
                      "c_j_per_c",
                      "sink_c_per_w",
                      "sink_j_per_c",
                      "idle_w",
                      "dynamic_w",
                      "acceleration",
                      "tm_hysteresis_c",
                      "idle_cstate",
                      "load",
                      "spreader_c_per_w",
                      "spreader_j_per_c",
                      "idle_c1_w",
                      "idle_c3_w",
                      "idle_c4_w",
                      "top_v",
                      "lowest_v",
                      "leakage_w",
                      "leakage_doubling_c"});
        auto& th = p.thermal;
        r.get(*t, "thermal.", "idle_c", th.idle_c);
        r.get(*t, "thermal.", "out_of_range", th.out_of_range);
        r.get(*t, "thermal.", "ambient_c", th.ambient_c);
        r.get(*t, "thermal.", "r_c_per_w", th.r_c_per_w);
        r.get(*t, "thermal.", "c_j_per_c", th.c_j_per_c);
        r.get(*t, "thermal.", "sink_c_per_w", th.sink_c_per_w);
        r.get(*t, "thermal.", "sink_j_per_c", th.sink_j_per_c);
        r.get(*t, "thermal.", "idle_w", th.idle_w);
        r.get(*t, "thermal.", "dynamic_w", th.dynamic_w);
        r.get(*t, "thermal.", "acceleration", th.acceleration);
        r.get(*t, "thermal.", "tm_hysteresis_c", th.tm_hysteresis_c);
        r.get(*t, "thermal.", "idle_cstate", th.idle_cstate);
        for (auto [key, value] : {std::pair{"spreader_c_per_w", &th.spreader_c_per_w},
                                  {"spreader_j_per_c", &th.spreader_j_per_c},
                                  {"idle_c1_w", &th.idle_c1_w},
                                  {"idle_c3_w", &th.idle_c3_w},
                                  {"idle_c4_w", &th.idle_c4_w},
                                  {"top_v", &th.top_v},
                                  {"lowest_v", &th.lowest_v},
                                  {"leakage_w", &th.leakage_w},
                                  {"leakage_doubling_c", &th.leakage_doubling_c}})
            r.get(*t, "thermal.", key, *value);
        if (th.lowest_v > th.top_v) r.fail("thermal.lowest_v must not exceed thermal.top_v");
        std::string load = "level";
        r.get(*t, "thermal.", "load", load);
        if (load != "level" && load != "measured")
            r.fail("thermal.load must be \"level\" or \"measured\"");
        th.measured_load = load == "measured";
    }
    if (const auto* t = r.section(root, "fan")) read_fan(r, *t, p.thermal.fan);
    if (const auto* node = root.get("event")) read_events(r, *node, p.events);
    if (const auto* t = r.section(root, "os")) read_os(r, *t, p.os);
    if (const auto* t = r.section(root, "user")) {
        r.known_keys(*t, "user.", {"administrator"});
        r.get(*t, "user.", "administrator", p.administrator);
    }
    if (const auto* t = r.section(root, "power")) read_power(r, *t, p);
    if (const auto* node = root.get("thermal_zone")) read_zones(r, *node, p.thermal_zones);
    if (!p.thermal_zones.empty() && p.thermal.fan.zone >= p.thermal_zones.size())
        r.fail("fan.zone must be one of the " + std::to_string(p.thermal_zones.size()) +
               " thermal zones, counted from 0");
    p.ports = standard_ports();
    if (const auto* node = root.get("port")) read_ports(r, *node, p.ports);
    if (const auto* t = r.section(root, "acpi")) read_acpi(r, *t, p.acpi);
    if (const auto* t = r.section(root, "host")) {
        r.known_keys(*t, "host.", {"root"});
        r.get(*t, "host.", "root", p.host.root);
        if (p.host.root.empty()) r.fail("host.root must name a folder");
    }
    if (!r.ok()) return {std::nullopt, name + ": " + r.error};
    return {p, {}};
}

LoadedProfile load_profile_file(const fs::path& file) {
    auto text = files::read_host_file(file, kMostProfileBytes);
    if (!text.bytes) return {std::nullopt, file.string() + ": " + text.refusal};
    auto loaded = parse_profile(*text.bytes, file.stem().string());
    std::error_code ec;
    if (loaded.profile) loaded.profile->dir = fs::absolute(file, ec).parent_path();
    return loaded;
}

fs::path profile_file_path(const Profile& profile, const std::string& file) {
    fs::path path(file);
    if (path.is_absolute()) return path;
    std::error_code ec;
    return profile.dir.empty() ? fs::absolute(path, ec) : profile.dir / path;
}

std::vector<fs::path> profile_dirs() {
    fs::path exe = os::executable_dir();
    return {exe / "profiles", exe.parent_path() / "share" / "kelvo" / "profiles"};
}

LoadedProfile load_profile(const std::string& name_or_file) {
    if (name_or_file.find('/') != std::string::npos || name_or_file.ends_with(".toml"))
        return load_profile_file(name_or_file);
    for (const auto& dir : profile_dirs()) {
        fs::path file = dir / (name_or_file + ".toml");
        std::error_code ec;
        if (fs::exists(file, ec)) return load_profile_file(file);
    }
    return {std::nullopt, "no profile named \"" + name_or_file + "\""};
}

}  // namespace platform::sim
