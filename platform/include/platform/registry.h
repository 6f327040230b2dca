// The registry of the machine: two hives of keys holding typed values as raw bytes.
// Key and value names compare without regard to case; value types are never examined here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/export.h"

namespace platform::registry {

enum class Root { LocalMachine, CurrentUser };

// Value types as stored; callers may store any number.
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kSz = 1;
inline constexpr std::uint32_t kExpandSz = 2;
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDword = 4;
inline constexpr std::uint32_t kMultiSz = 7;
inline constexpr std::uint32_t kQword = 11;

using Bytes = std::vector<std::uint8_t>;

// The OS's own limits, in characters (bytes of Windows-1252): a key's name, a value's name, and
// the levels of keys below a hive's root.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16'383;
inline constexpr std::size_t kMaxKeyDepth = 512;

// What the OS's registry calls answer for a name or depth beyond those limits
// (ERROR_INVALID_PARAMETER, as RegCreateKeyEx does for a key name over 255 characters; chosen
// for the other two limits as well): create_key and set_value refuse such a call and leave this
// code in os::last_error(). So does create_key for a key name holding a line break, which the
// machine's hive files cannot keep.
inline constexpr std::uint32_t kErrorInvalidParameter = 87;

struct Value {
    std::uint32_t type = kNone;
    Bytes data;
};

// An open key. It names the key; operations on a key deleted meanwhile fail.
class Key {
public:
    Key(Root root, std::string path) : root_(root), path_(std::move(path)) {}
    Root root() const { return root_; }
    const std::string& path() const { return path_; }

private:
    Root root_;
    std::string path_;
};

// Paths use backslashes ("Software\Orvan\Kelvo"); an empty path is the hive's root.
PLATFORM_API std::optional<Key> open_key(Root root, std::string_view path);
// A key is created with its missing parents, deleted with its subkeys.
PLATFORM_API std::optional<Key> create_key(Root root, std::string_view path);
PLATFORM_API bool delete_key(Root root, std::string_view path);

// "" is the default value.
PLATFORM_API std::optional<Value> query_value(const Key& key, std::string_view name);
PLATFORM_API bool set_value(const Key& key, std::string_view name, std::uint32_t type,
                            const Bytes& data);
PLATFORM_API bool delete_value(const Key& key, std::string_view name);

// Subkeys in name order, as the index walk of the OS returns them; nullopt past the last.
PLATFORM_API std::optional<std::string> enum_subkey(const Key& key, std::uint32_t index);
PLATFORM_API std::vector<std::pair<std::string, Value>> enum_values(const Key& key);

// "HKLM", "HKEY_LOCAL_MACHINE", "HKCU", "HKEY_CURRENT_USER" (any case).
PLATFORM_API std::optional<Root> parse_root(std::string_view name);
PLATFORM_API std::string_view root_name(Root root);  // "HKEY_LOCAL_MACHINE" / "HKEY_CURRENT_USER"

}  // namespace platform::registry
