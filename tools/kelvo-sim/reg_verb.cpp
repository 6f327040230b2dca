// reg: query, add and delete keys and values of the machine's hives.
#include <cstdio>

#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/sim/hive_failure.h"
#include "platform/sim/machine.h"
#include "reg_text.h"
#include "verbs.h"

namespace kelvo_sim {
namespace {

namespace reg = platform::registry;

// "cannot create KEY: Permission denied" when the OS said why.
std::string with_reason(const std::string& what) {
    std::string reason = platform::sim::last_hive_failure();
    return reason.empty() ? what : what + ": " + reason;
}

// The name arrives in Windows-1252 and is converted for the terminal. An empty name is the key's
// default value.
void print_value(const std::string& name, const reg::Value& v) {
    std::printf("    %s    %s    %s\n",
                name.empty() ? "(Default)" : platform::cp1252_to_utf8(name).c_str(),
                type_name(v.type).c_str(), format_data(v).c_str());
}

// With a value name, prints that value alone or fails if it is absent. Without one, prints the
// key's values and then the full paths of its direct subkeys. The caller passes `full` already in
// UTF-8, while `value` is still in Windows-1252.
int query(const reg::Key& key, const std::string& full, const std::optional<std::string>& value) {
    std::printf("%s\n", full.c_str());
    if (value) {
        auto v = reg::query_value(key, *value);
        if (!v) return fail("no value \"" + platform::cp1252_to_utf8(*value) + "\" in " + full);
        print_value(*value, *v);
        return 0;
    }
    for (const auto& [name, v] : reg::enum_values(key)) print_value(name, v);
    bool first = true;
    // There is no count to ask for: the first index without a subkey ends the list.
    for (std::uint32_t i = 0;; ++i) {
        auto sub = reg::enum_subkey(key, i);
        if (!sub) break;
        // The blank line parts values from subkeys, so it is printed once and only if there is a
        // subkey.
        if (first) std::printf("\n");
        first = false;
        std::printf("%s\\%s\n", full.c_str(), platform::cp1252_to_utf8(*sub).c_str());
    }
    return 0;
}

}  // namespace

int reg(const std::filesystem::path& machine, const RegArgs& a) {
    if (!platform::sim::is_booted(machine))
        return fail("no machine in " + machine.string() + " (boot it first)");
    auto cp_key = platform::utf8_to_cp1252(a.key);
    auto cp_value = a.value ? platform::utf8_to_cp1252(*a.value) : std::optional<std::string>("");
    if (!cp_key || !cp_value) return fail("names must be Windows-1252 text");
    auto cut = cp_key->find('\\');
    auto root = reg::parse_root(cp_key->substr(0, cut));
    if (!root) return fail("the key must start with HKLM or HKCU: \"" + a.key + "\"");
    std::string path = cut == std::string::npos ? "" : cp_key->substr(cut + 1);
    std::string full = std::string(reg::root_name(*root)) + (path.empty() ? "" : "\\" + path);
    std::optional<std::string> value;
    if (a.value) value = *cp_value;

    if (a.action == "query") {
        auto key = reg::open_key(*root, path);
        if (!key) return fail("no key " + full);
        return query(*key, platform::cp1252_to_utf8(full), value);
    }
    if (a.action == "add") {
        if (value && (!a.type || !a.data)) return fail("reg add KEY VALUE needs TYPE and DATA");
        auto key = reg::create_key(*root, path);
        if (!key) return fail(with_reason("cannot create " + full));
        if (!value) return 0;
        auto type = parse_type(*a.type);
        if (!type)
            return fail("unknown type \"" + *a.type + "\" (REG_DWORD, REG_SZ, REG_BINARY, ...)");
        std::string error;
        auto bytes = parse_data(*type, *a.data, error);
        if (!bytes) return fail(error);
        if (!reg::set_value(*key, *value, *type, *bytes))
            return fail(with_reason("cannot write to " + full));
        return 0;
    }
    if (a.action == "delete") {
        if (!value) return reg::delete_key(*root, path) ? 0 : fail("no key " + full);
        auto key = reg::open_key(*root, path);
        if (!key) return fail("no key " + full);
        return reg::delete_value(*key, *value) ? 0
                                               : fail("no value \"" + *a.value + "\" in " + full);
    }
    return fail("unknown reg action \"" + a.action + "\" (query, add, delete)");
}

}  // namespace kelvo_sim
