// One registry hive in memory, and its text form: REGEDIT4-style ".reg" text in UTF-8, so that
// an engineer can read and edit a machine's registry with any editor.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/registry.h"

namespace platform::sim {

// Exported with the text form for the tests of the hives and for kelvo-sim's reg verb.
struct PLATFORM_API HiveKey {
    std::string name;  // as created; lookups ignore case
    std::vector<std::pair<std::string, registry::Value>> values;
    std::map<std::string, std::unique_ptr<HiveKey>> subkeys;  // by lower-case name

    const HiveKey* find(std::string_view path) const;  // backslash-separated, from this key
    HiveKey* find(std::string_view path);
    HiveKey* create(std::string_view path);
    bool remove(std::string_view path);
    const registry::Value* value(std::string_view name) const;
    registry::Value* value(std::string_view name);
    void set(std::string_view name, registry::Value value);
    bool remove_value(std::string_view name);
};

struct Hive {
    std::string root_name;  // "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER"
    HiveKey root;
};

struct ParsedHive {
    Hive hive;
    std::vector<std::string> errors;  // "line N: what", one per line ignored
};

PLATFORM_API std::string serialize_hive(const Hive& hive);
PLATFORM_API ParsedHive parse_hive(std::string_view text, std::string root_name);

}  // namespace platform::sim
