// Reading a profile's TOML tables strictly: every key is known, every value has its type,
// and the first mistake is kept with the key's full name.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <toml++/toml.h>

#include "platform/sim/profile.h"
#include "sim/profile/profile_ranges.h"
#include "sim/profile/toml_nesting.h"

namespace platform::sim {

// A TOML number as a double; an integer too large for a double to hold exactly is still one
// (toml++ itself gives none for it).
inline double number_value(const toml::node& node) {
    if (const auto* whole = node.as_integer()) return static_cast<double>(whole->get());
    return node.as_floating_point()->get();
}

// A control character: C0 (line breaks, tabs, NUL), DEL, or C1 as UTF-8 spells it (U+0080 to
// U+009F). Profile texts reach one-line reports, registry values and fixed fields.
inline bool holds_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

// Collects the first error; every reader stops adding once one is found.
struct Reader {
    std::string error;
    bool ok() const { return error.empty(); }
    void fail(const std::string& what) {
        if (ok()) error = what;
    }

    void known_keys(const toml::table& table, const std::string& where,
                    std::initializer_list<std::string_view> keys) {
        for (const auto& [key, node] : table) {
            bool known = false;
            for (auto k : keys) known = known || key.str() == k;
            if (known) continue;
            // A key of control characters is named without them, so that the fault stays a line.
            std::string shown;
            for (char c : key.str()) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
            fail(where + "unknown key \"" + shown + "\"");
        }
    }

    // A number from `node`, checked against the table of ranges; false (the fault kept) when
    // it is none or out of its range. A name the table lacks is a fault of the reader itself.
    bool number(const toml::node& node, const std::string& name, double& out) {
        const ProfileRange* range = find_profile_range(name);
        if (!range) {
            fail(name + " has no range");
            return false;
        }
        if (range->whole ? !node.is_integer() : !node.is_number()) {
            fail(name + " must be " + (range->whole ? "a whole number, " : "a number, ") +
                 range_words(*range));
            return false;
        }
        double value = number_value(node);
        if (!in_range(*range, value)) {
            fail(name + " must be " + range_words(*range) + ", not " + value_words(*range, value));
            return false;
        }
        out = value;
        return true;
    }

    template <class T>
    void get(const toml::table& table, const std::string& where, std::string_view key, T& out) {
        std::string name = where + std::string(key);
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            // Asked even when the key is absent, so that a number without a range shows at once.
            if (!find_profile_range(name)) return fail(name + " has no range");
        }
        const toml::node* node = table.get(key);
        if (!node) return;  // keeps its default
        if constexpr (std::is_same_v<T, std::string>) {
            if (auto* v = node->as_string(); !v)
                fail(name + " must be a string");
            else if (holds_control_character(v->get()))
                fail(name + " must not hold control characters (line breaks, tabs, NUL)");
            else
                out = v->get();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (auto* v = node->as_boolean())
                out = v->get();
            else
                fail(name + " must be true or false");
        } else {
            double value = 0;
            if (number(*node, name, value)) out = static_cast<T>(value);
        }
    }

    template <class T>
    void get(const toml::table& table, const std::string& where, std::string_view key,
             std::optional<T>& out) {
        T value{};
        get(table, where, key, value);
        if (table.get(key) && ok()) out = value;
    }

    // A list of at most `most` numbers, each one of `what` in the range of `key`.
    void get_numbers(const toml::table& table, const std::string& where, std::string_view key,
                     std::vector<double>& out, std::size_t most, const std::string& what) {
        std::string name = where + std::string(key);
        if (!find_profile_range(name)) return fail(name + " has no range");
        const toml::node* node = table.get(key);
        if (!node) return;
        const toml::array* list = node->as_array();
        for (std::size_t i = 0; list && i < list->size(); ++i)
            if (!(*list)[i].is_number()) list = nullptr;
        if (!list) return fail(name + " must be a list of numbers");
        if (list->size() > most)
            return fail(name + " holds at most " + std::to_string(most) + " " + what);
        std::vector<double> numbers(list->size());
        for (std::size_t i = 0; i < list->size(); ++i)
            if (!number((*list)[i], name + "[" + std::to_string(i) + "]", numbers[i])) return;
        out = std::move(numbers);
    }

    // `parent`: the dotted name of the table holding it, "power." for [power.ac].
    const toml::table* section(const toml::table& root, std::string_view key,
                               std::string_view parent = {}) {
        const toml::node* node = root.get(key);
        if (!node) return nullptr;
        if (!node->is_table())
            fail("[" + std::string(parent) + std::string(key) + "] must be a table");
        return node->as_table();
    }
};

// "name:line:column: what" of a file that is not TOML.
inline std::string parse_error_text(const toml::parse_error& e, const std::string& name) {
    const auto& where = e.source().begin;
    return name + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
           std::string(e.description());
}

// The text's tables, or why it has none: nested too deep to be read (refused before the
// library sees it), or not TOML. Profiles and event files are read through here.
inline std::optional<toml::table> parse_toml(const std::string& text, const std::string& name,
                                             std::string& error) {
    error = toml_nesting_refusal(text, name);
    if (!error.empty()) return std::nullopt;
    try {
        return toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        error = parse_error_text(e, name);
        return std::nullopt;
    }
}

// The sections kept in files of their own.
void read_zones(Reader& r, const toml::node& node, std::vector<ThermalZoneProfile>& zones);
void read_ports(Reader& r, const toml::node& node, std::vector<PortProfile>& ports);
void read_power(Reader& r, const toml::table& power, Profile& profile);  // [power]
void read_fan(Reader& r, const toml::table& fan, FanProfile& out);       // [fan]
void read_events(Reader& r, const toml::node& node, std::vector<EventProfile>& events);
std::vector<PortProfile> standard_ports();  // a machine whose profile names no ports has these

}  // namespace platform::sim
