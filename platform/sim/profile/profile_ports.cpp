// [[port]]: the devices of the Ports class in the device manager's order.
#include "platform/codepage.h"
#include "sim/profile/profile_reader.h"

namespace platform::sim {
namespace {

constexpr std::size_t kMaxPorts = 8;
constexpr std::size_t kMaxDescriptors = 4;
constexpr std::uint32_t kProblemStatus = 0x01002400;  // can be disabled, has a problem, not started

// A configuration: a list of I/O descriptors, each [base, end] or "unreadable".
void read_config(Reader& r, const toml::table& t, const std::string& where, std::string_view key,
                 IoConfigProfile& out) {
    const toml::node* node = t.get(key);
    if (!node) return;
    std::string name = where + std::string(key);
    std::string shape = name + " must be a list of [base, end] pairs or \"unreadable\"";
    const toml::array* list = node->as_array();
    if (!list) {
        r.fail(shape);
        return;
    }
    if (list->size() > kMaxDescriptors) return r.fail(name + " holds at most 4 descriptors");
    std::vector<IoRangeProfile> ranges;
    for (const auto& item : *list) {
        if (auto* word = item.as_string(); word && word->get() == "unreadable") {
            ranges.push_back({false, 0, 0});
            continue;
        }
        const toml::array* pair = item.as_array();
        if (!pair || pair->size() != 2) {
            r.fail(shape);
            return;
        }
        double base = 0, end = 0;
        if (!r.number((*pair)[0], name, base) || !r.number((*pair)[1], name, end)) return;
        if (end < base) r.fail(name + " ranges must be 0 <= base <= end <= 0xFFFF");
        ranges.push_back({true, static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(end)});
    }
    out = ranges;
}

void read_property_errors(Reader& r, const toml::table& t, const std::string& where,
                          PortProfile& p) {
    const toml::node* node = t.get("property_error");
    if (!node) return;
    const toml::table* errors = node->as_table();
    if (!errors) {
        r.fail(where + "property_error must be a table of error codes by property");
        return;
    }
    std::string inner = where + "property_error.";
    r.known_keys(*errors, inner, {"friendly_name", "description", "class_name", "class_guid"});
    r.get(*errors, inner, "friendly_name", p.property_error[0]);
    r.get(*errors, inner, "description", p.property_error[1]);
    r.get(*errors, inner, "class_name", p.property_error[2]);
    r.get(*errors, inner, "class_guid", p.property_error[3]);
}

// Texts are the system's: Windows-1252, within what the hardware state keeps.
void check_text(Reader& r, const std::string& name, const std::string& text, std::size_t capacity) {
    auto system = utf8_to_cp1252(text);
    if (!system)
        r.fail(name + " must be text Windows-1252 can spell");
    else if (system->size() >= capacity)
        r.fail(name + " must be at most " + std::to_string(capacity - 1) + " characters");
}

}  // namespace

std::vector<PortProfile> standard_ports() {
    PortProfile com;
    com.name = "COM1";
    com.friendly_name = "Communications Port (COM1)";
    com.description = "Communications Port";
    com.allocated = com.boot = std::vector<IoRangeProfile>{{true, 0x3F8, 0x3FF}};
    PortProfile lpt;
    lpt.name = "LPT1";
    lpt.friendly_name = "ECP Printer Port (LPT1)";
    lpt.description = "ECP Printer Port";
    lpt.allocated = lpt.boot =
        std::vector<IoRangeProfile>{{true, 0x378, 0x37F}, {true, 0x778, 0x77A}};
    return {com, lpt};
}

void read_ports(Reader& r, const toml::node& node, std::vector<PortProfile>& ports) {
    ports.clear();
    const toml::array* list = node.as_array();
    if (!list || (!list->empty() && !list->is_array_of_tables())) {
        r.fail("port must be a list of [[port]] tables (port = [] for none)");
        return;
    }
    if (list->size() > kMaxPorts) return r.fail("at most 8 ports");
    for (const auto& item : *list) {
        const auto& t = *item.as_table();
        std::string where = "port[" + std::to_string(ports.size()) + "].";
        PortProfile p;
        r.known_keys(t, where,
                     {"name", "friendly_name", "description", "class_name", "class_guid",
                      "property_error", "status", "problem", "status_unreadable",
                      "no_display_class", "io", "forced_io", "boot_io", "opens", "open_error"});
        r.get(t, where, "name", p.name);
        r.get(t, where, "friendly_name", p.friendly_name);
        r.get(t, where, "description", p.description);
        r.get(t, where, "class_name", p.class_name);
        r.get(t, where, "class_guid", p.class_guid);
        read_property_errors(r, t, where, p);
        r.get(t, where, "problem", p.problem);
        if (p.problem != 0) p.status = kProblemStatus;
        r.get(t, where, "status", p.status);
        r.get(t, where, "status_unreadable", p.status_unreadable);
        r.get(t, where, "no_display_class", p.no_display_class);
        read_config(r, t, where, "io", p.allocated);
        read_config(r, t, where, "forced_io", p.forced);
        read_config(r, t, where, "boot_io", p.boot);
        r.get(t, where, "opens", p.opens);
        r.get(t, where, "open_error", p.open_error);
        check_text(r, where + "name", p.name, 16);
        check_text(r, where + "friendly_name", p.friendly_name, 128);
        check_text(r, where + "description", p.description, 128);
        check_text(r, where + "class_name", p.class_name, 64);
        check_text(r, where + "class_guid", p.class_guid, 48);
        if (!p.opens && p.open_error == 0)
            r.fail(where + "open_error must not be 0 for a port that does not open");
        ports.push_back(p);
    }
}

}  // namespace platform::sim
