#include "sim/registry/hive.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/codepage.h"

namespace platform::sim {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    return lower(a) == lower(b);
}

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto cut = path.find('\\');
        auto part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// ---- writing ----

// Line breaks are escaped too, so that a name holding one stays on its line. Text written
// before that never held "\n" or "\r": a backslash was always doubled.
std::string quote(std::string_view cp1252) {
    std::string utf8 = cp1252_to_utf8(cp1252), out = "\"";
    for (char c : utf8) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
    }
    return out + '"';
}

// Text that reads back to the same bytes: printable, one terminating zero, no undefined bytes.
bool is_plain_text(const registry::Bytes& data) {
    if (data.empty() || data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        unsigned char c = data[i];
        if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            return false;
    }
    return true;
}

std::string hex_data(const registry::Bytes& data, std::size_t prefix) {
    std::string out;
    std::size_t column = prefix;
    char byte[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        out += byte;
        column += 2;
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    return out;
}

std::string value_line(const std::string& name, const registry::Value& v) {
    std::string line = name.empty() ? "@=" : quote(name) + "=";
    if (v.type == registry::kSz && is_plain_text(v.data)) {
        std::string_view text(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1);
        return line + quote(text);
    }
    if (v.type == registry::kDword && v.data.size() == 4) {
        char buf[16];
        std::uint32_t d = v.data[0] | v.data[1] << 8 | v.data[2] << 16 |
                          static_cast<std::uint32_t>(v.data[3]) << 24;
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        return line + buf;
    }
    if (v.type == registry::kBinary)
        line += "hex:";
    else
        line += "hex(" + [&] {
            char buf[12];
            std::snprintf(buf, sizeof buf, "%x", v.type);
            return std::string(buf);
        }() + "):";
    return line + hex_data(v.data, line.size());
}

// Depth first without recursion: `ends[d]` is where the path of the key at depth d ends. What
// the reader would refuse is left out.
void write_keys(const HiveKey& root, std::string_view root_name, std::string& out) {
    std::vector<std::pair<const HiveKey*, std::size_t>> pending{{&root, 0}};
    std::vector<std::size_t> ends;
    std::string path;
    while (!pending.empty()) {
        auto [key, depth] = pending.back();
        pending.pop_back();
        ends.resize(depth);
        path.resize(depth == 0 ? 0 : ends.back());
        path += depth == 0 ? cp1252_to_utf8(root_name) : "\\" + cp1252_to_utf8(key->name);
        ends.push_back(path.size());
        out += "\n[" + path + "]\n";
        for (const auto& [name, value] : key->values())
            if (!value_name_fault(name)) out += value_line(name, value) + "\n";
        if (depth == registry::kMaxKeyDepth) continue;
        for (auto it = key->subkeys.rbegin(); it != key->subkeys.rend(); ++it)
            if (!key_path_fault(it->second->name))
                pending.emplace_back(it->second.get(), depth + 1);
    }
}

// ---- reading ----

struct Reader {
    std::string_view rest;
    bool quoted(std::string& out) {  // "..." with \\ and \" escapes; out is UTF-8
        if (rest.empty() || rest[0] != '"') return false;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                char c = rest[++i];
                out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
            } else if (rest[i] == '"') {
                rest.remove_prefix(i + 1);
                return true;
            } else {
                out += rest[i];
            }
        }
        return false;
    }
};

std::optional<registry::Bytes> parse_hex_list(std::string_view text) {
    registry::Bytes out;
    while (!text.empty()) {
        while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
        if (text.empty()) break;
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (ec != std::errc() || value > 0xFF || ptr == text.data()) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(value));
        text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
        while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
        if (text.empty()) break;
        if (text[0] != ',') return std::nullopt;
        text.remove_prefix(1);
    }
    return out;
}

std::optional<registry::Value> parse_data(std::string_view text) {
    registry::Value v;
    if (!text.empty() && text[0] == '"') {
        Reader r{text};
        std::string utf8;
        if (!r.quoted(utf8) || !r.rest.empty()) return std::nullopt;
        auto bytes = utf8_to_cp1252(utf8);
        if (!bytes) return std::nullopt;
        v.type = registry::kSz;
        v.data.assign(bytes->begin(), bytes->end());
        v.data.push_back(0);
        return v;
    }
    if (text.starts_with("dword:")) {
        auto digits = text.substr(6);
        std::uint32_t d = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d, 16);
        if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.size() > 8)
            return std::nullopt;
        v.type = registry::kDword;
        v.data = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                  static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
        return v;
    }
    std::string_view list;
    if (text.starts_with("hex:")) {
        v.type = registry::kBinary;
        list = text.substr(4);
    } else if (text.starts_with("hex(")) {
        auto close = text.find("):");
        if (close == std::string_view::npos) return std::nullopt;
        auto digits = text.substr(4, close - 4);
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v.type, 16);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
        list = text.substr(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = parse_hex_list(list);
    if (!bytes) return std::nullopt;
    v.data = std::move(*bytes);
    return v;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

HiveKey& HiveKey::operator=(HiveKey&& other) noexcept {
    if (this != &other) {
        HiveKey old(std::move(*this));  // goes as the destructor takes keys: a level at a time
        name = std::move(other.name);
        subkeys = std::move(other.subkeys);
        values_ = std::move(other.values_);
        index_ = std::move(other.index_);
    }
    return *this;
}

HiveKey::~HiveKey() {
    std::vector<std::unique_ptr<HiveKey>> pending;
    auto take_subkeys = [&](HiveKey& key) {
        for (auto& [lname, sub] : key.subkeys) pending.push_back(std::move(sub));
        key.subkeys.clear();
    };
    take_subkeys(*this);
    while (!pending.empty()) {
        std::unique_ptr<HiveKey> key = std::move(pending.back());
        pending.pop_back();
        take_subkeys(*key);
    }
}

HiveKey* HiveKey::find(std::string_view path) {
    return const_cast<HiveKey*>(std::as_const(*this).find(path));
}

const HiveKey* HiveKey::find(std::string_view path) const {
    const HiveKey* key = this;
    for (auto part : split_path(path)) {
        auto it = key->subkeys.find(lower(part));
        if (it == key->subkeys.end()) return nullptr;
        key = it->second.get();
    }
    return key;
}

HiveKey* HiveKey::create(std::string_view path) {
    HiveKey* key = this;
    for (auto part : split_path(path)) {
        auto& slot = key->subkeys[lower(part)];
        if (!slot) {
            slot = std::make_unique<HiveKey>();
            slot->name = std::string(part);
        }
        key = slot.get();
    }
    return key;
}

bool HiveKey::remove(std::string_view path) {
    auto parts = split_path(path);
    if (parts.empty()) return false;
    HiveKey* parent = this;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = parent->subkeys.find(lower(parts[i]));
        if (it == parent->subkeys.end()) return false;
        parent = it->second.get();
    }
    return parent->subkeys.erase(lower(parts.back())) > 0;
}

registry::Value* HiveKey::value(std::string_view name) {
    return const_cast<registry::Value*>(std::as_const(*this).value(name));
}

const registry::Value* HiveKey::value(std::string_view name) const {
    auto it = index_.find(lower(name));
    return it == index_.end() ? nullptr : &values_[it->second].second;
}

void HiveKey::set(std::string_view name, registry::Value v) {
    auto [it, added] = index_.try_emplace(lower(name), values_.size());
    if (added)
        values_.emplace_back(std::string(name), std::move(v));
    else
        values_[it->second].second = std::move(v);
}

bool HiveKey::remove_value(std::string_view name) {
    auto it = index_.find(lower(name));
    if (it == index_.end()) return false;
    std::size_t place = it->second;
    index_.erase(it);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(place));
    for (auto& [lname, at] : index_)
        if (at > place) --at;
    return true;
}

const char* key_path_fault(std::string_view path) {
    auto parts = split_path(path);
    if (parts.size() > registry::kMaxKeyDepth) return "key deeper than 512 levels";
    for (auto part : parts) {
        if (part.size() > registry::kMaxKeyNameLength) return "key name longer than 255 characters";
        if (part.find('\n') != std::string_view::npos) return "key name with a line break";
    }
    return nullptr;
}

const char* value_name_fault(std::string_view name) {
    return name.size() > registry::kMaxValueNameLength ? "value name longer than 16383 characters"
                                                       : nullptr;
}

std::string serialize_hive(const Hive& hive) {
    std::string out = "REGEDIT4\n";
    write_keys(hive.root, hive.root_name, out);
    return out;
}

ParsedHive parse_hive(std::string_view text, std::string root_name) {
    ParsedHive parsed;
    parsed.hive.root_name = root_name;
    HiveKey* current = nullptr;
    std::size_t number = 0;
    bool header_seen = false;

    auto error = [&](std::size_t line, const std::string& what) {
        parsed.errors.push_back("line " + std::to_string(line) + ": " + what);
    };

    while (!text.empty()) {
        // A line, joined with its continuation lines (a trailing backslash).
        std::string logical;
        std::size_t first = number + 1;
        bool ended = false;  // by its line break: every line a save writes is
        while (!text.empty()) {
            auto cut = text.find('\n');
            auto raw = trim(text.substr(0, cut));
            ended = cut != std::string_view::npos;
            text.remove_prefix(ended ? cut + 1 : text.size());
            ++number;
            // Quoted text ends in a quote and key lines in a bracket: only hex data continues.
            if (!raw.empty() && raw.back() == '\\') {
                raw.remove_suffix(1);
                logical += raw;
                ended = false;  // unless a line follows
                continue;
            }
            logical += raw;
            break;
        }
        std::string_view line = logical;
        if (!ended && !trim(line).empty()) {
            // A file cut short: what its last line held is not known.
            error(first, "cut short, ignored");
            break;
        }
        if (line.empty() || line[0] == ';') continue;
        if (!header_seen) {
            header_seen = true;
            if (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00") continue;
            error(first, "no REGEDIT4 header");
        }
        if (line[0] == '[') {
            current = nullptr;
            if (line.back() != ']') {
                error(first, "malformed key line, ignored with its values");
                continue;
            }
            auto utf8 = line.substr(1, line.size() - 2);
            auto path = utf8_to_cp1252(utf8);
            auto root_len = parsed.hive.root_name.size();
            if (!path || path->size() < root_len ||
                !same_name(std::string_view(*path).substr(0, root_len), parsed.hive.root_name) ||
                (path->size() > root_len && (*path)[root_len] != '\\')) {
                error(first, "key outside " + parsed.hive.root_name + ", ignored with its values");
                continue;
            }
            auto below = std::string_view(*path).substr(root_len);
            if (const char* fault = key_path_fault(below)) {
                error(first, std::string(fault) + ", ignored with its values");
                continue;
            }
            current = parsed.hive.root.create(below);
            continue;
        }
        if (!current) {
            error(first, "value outside a key, ignored");
            continue;
        }
        std::string name;
        Reader r{line};
        if (line[0] == '@') {
            r.rest.remove_prefix(1);
        } else {
            std::string utf8;
            auto cp = r.quoted(utf8) ? utf8_to_cp1252(utf8) : std::nullopt;
            if (!cp) {
                error(first, "malformed value name, ignored");
                continue;
            }
            name = *cp;
            if (const char* fault = value_name_fault(name)) {
                error(first, std::string(fault) + ", ignored");
                continue;
            }
        }
        if (r.rest.empty() || r.rest[0] != '=') {
            error(first, "malformed value line, ignored");
            continue;
        }
        auto value = parse_data(trim(r.rest.substr(1)));
        if (!value) {
            error(first, "malformed value data, ignored");
            continue;
        }
        current->set(name, std::move(*value));
    }
    // A hive always has its header: a file without one (an empty one too) is no hive's whole.
    if (!header_seen) parsed.errors.push_back(number == 0 ? "empty" : "no REGEDIT4 header");
    return parsed;
}

}  // namespace platform::sim
