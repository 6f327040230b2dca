// One registry hive in memory, and its text form: REGEDIT4-style ".reg" text in UTF-8, so that
// an engineer can read and edit a machine's registry with any editor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

namespace platform::sim {

// The largest hive file read: two ACPI tables of at most 1 MiB each as hex text, and the
// machine's keys.
inline constexpr std::uintmax_t kMostHiveBytes = 64u << 20;

class HiveKey {
public:
    HiveKey() = default;
    HiveKey(HiveKey&&) noexcept = default;
    HiveKey& operator=(HiveKey&& other) noexcept;
    ~HiveKey();  // a level at a time, however deep the keys below go

    std::string name;                                         // as created; lookups ignore case
    std::map<std::string, std::unique_ptr<HiveKey>> subkeys;  // by lower-case name

    const HiveKey* find(std::string_view path) const;  // backslash-separated, from this key
    HiveKey* find(std::string_view path);
    HiveKey* create(std::string_view path);
    bool remove(std::string_view path);

    // In the order they were first set.
    const std::vector<std::pair<std::string, registry::Value>>& values() const { return values_; }
    const registry::Value* value(std::string_view name) const;
    registry::Value* value(std::string_view name);
    void set(std::string_view name, registry::Value value);
    bool remove_value(std::string_view name);

private:
    std::vector<std::pair<std::string, registry::Value>> values_;
    std::unordered_map<std::string, std::size_t> index_;  // lower-case name -> place in values_
};

struct Hive {
    std::string root_name;  // "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER"
    HiveKey root;
};

struct ParsedHive {
    Hive hive;
    std::vector<std::string> errors;  // "line N: what", one per line ignored; "empty"
};

// Why the OS's registry could not hold a key at `path` (from a hive's root) or a value of that
// name, in a few words; null when it could. The registry calls refuse such names and the
// reader skips them.
const char* key_path_fault(std::string_view path);
const char* value_name_fault(std::string_view name);

// Keys the OS could not hold are left out of the text, with what lies below them.
std::string serialize_hive(const Hive& hive);
ParsedHive parse_hive(std::string_view text, std::string root_name);

}  // namespace platform::sim
