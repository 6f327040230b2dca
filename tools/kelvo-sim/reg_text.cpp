#include "reg_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/codepage.h"

namespace kelvo_sim {
namespace {

namespace reg = platform::registry;

struct TypeName {
    const char* name;
    std::uint32_t type;
};
// Searched by name in parse_type and by number in type_name, so one new row serves both
// directions.
constexpr TypeName kTypes[] = {
    {"REG_NONE", reg::kNone},     {"REG_SZ", reg::kSz},       {"REG_EXPAND_SZ", reg::kExpandSz},
    {"REG_BINARY", reg::kBinary}, {"REG_DWORD", reg::kDword}, {"REG_MULTI_SZ", reg::kMultiSz},
    {"REG_QWORD", reg::kQword},
};

// Drops one closing NUL if there is one, so data stored without a terminator keeps its last
// character.
std::string text_of(const reg::Bytes& data) {
    std::string text(data.begin(), data.end());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return platform::cp1252_to_utf8(text);
}

}  // namespace

// Accepts the text only if all of it is a number. std::from_chars knows no 0x prefix, so that is
// cut off first: "0x1F" becomes "1F" in base 16, giving 31. A bare "0x", a sign, trailing
// characters or a value beyond 64 bits gives nullopt.
std::optional<std::uint64_t> parse_number(const std::string& text) {
    std::string_view digits = text;
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> parse_type(const std::string& name) {
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& t : kTypes)
        if (upper == t.name) return t.type;
    return std::nullopt;
}

std::string type_name(std::uint32_t type) {
    for (const auto& t : kTypes)
        if (type == t.type) return t.name;
    // The longest result, "0x" with eight digits and the NUL, takes 11 bytes.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", type);
    return buf;
}

std::optional<reg::Bytes> parse_data(std::uint32_t type, const std::string& data,
                                     std::string& error) {
    if (type == reg::kDword || type == reg::kQword) {
        auto n = parse_number(data);
        // parse_number allows 64 bits, so a DWORD needs its own bound: 4294967296 parses but is
        // refused here.
        std::uint64_t limit = type == reg::kDword ? 0xFFFFFFFFull : ~0ull;
        if (!n || *n > limit) {
            error =
                type_name(type) + " data must be a number (decimal or 0x hex): \"" + data + "\"";
            return std::nullopt;
        }
        reg::Bytes bytes;
        // Lowest byte first: 258 is 0x102 and is stored as a DWORD in the bytes 02 01 00 00.
        for (int i = 0; i < (type == reg::kDword ? 4 : 8); ++i)
            bytes.push_back(static_cast<std::uint8_t>(*n >> (8 * i)));
        return bytes;
    }
    if (type == reg::kSz || type == reg::kExpandSz || type == reg::kMultiSz) {
        auto text = platform::utf8_to_cp1252(data);
        if (!text) {
            error = "the text cannot be written in Windows-1252: \"" + data + "\"";
            return std::nullopt;
        }
        reg::Bytes bytes;
        if (type == reg::kMultiSz) {
            // Entries separated by "\0", as reg.exe takes them.
            for (std::size_t i = 0; i < text->size(); ++i) {
                // The two typed characters, a backslash and a zero, stand for one NUL. A backslash
                // before anything else, or at the very end, is kept as text.
                bool separator =
                    (*text)[i] == '\\' && i + 1 < text->size() && (*text)[i + 1] == '0';
                bytes.push_back(separator ? 0 : static_cast<std::uint8_t>((*text)[i]));
                if (separator) ++i;
            }
            // Closes the last entry; the NUL added after the branch closes the list. Typing a\0b
            // therefore stores a, NUL, b, NUL, NUL.
            bytes.push_back(0);
        } else {
            bytes.assign(text->begin(), text->end());
        }
        bytes.push_back(0);
        return bytes;
    }
    // REG_BINARY, REG_NONE and the rest: hex digits, two per byte.
    if (data.size() % 2 != 0) {
        error = "binary data must be pairs of hex digits: \"" + data + "\"";
        return std::nullopt;
    }
    reg::Bytes bytes;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(data.data() + i, data.data() + i + 2, value, 16);
        // The end pointer matters as much as the error code: in "1g" the parse succeeds on "1" and
        // stops early, which only the pointer shows.
        if (ec != std::errc() || ptr != data.data() + i + 2) {
            error = "binary data must be pairs of hex digits: \"" + data + "\"";
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::string format_data(const reg::Value& v) {
    char buf[32];
    // The size is tested with the type because a stored value may have any length. A DWORD that is
    // not four bytes long falls through to the hex dump at the end.
    if (v.type == reg::kDword && v.data.size() == 4) {
        // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more
        // shifted by 24 does not fit a signed int.
        std::uint32_t d = v.data[0] | v.data[1] << 8 | v.data[2] << 16 |
                          static_cast<std::uint32_t>(v.data[3]) << 24;
        std::snprintf(buf, sizeof buf, "0x%x", d);
        return buf;
    }
    if (v.type == reg::kQword && v.data.size() == 8) {
        std::uint64_t q = 0;
        for (int i = 7; i >= 0; --i) q = q << 8 | v.data[i];
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(q));
        return buf;
    }
    if (v.type == reg::kSz || v.type == reg::kExpandSz) return text_of(v.data);
    if (v.type == reg::kMultiSz) {
        std::string text = text_of(v.data), shown;
        while (!text.empty() && text.back() == '\0') text.pop_back();
        // Shows the NULs between entries the way parse_data reads them, so a printed list can be
        // typed back in.
        for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        return shown;
    }
    std::string hex;
    for (auto b : v.data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
    }
    return hex;
}

}  // namespace kelvo_sim
