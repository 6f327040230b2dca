/*
 * Converts between Windows-1252 and Unicode one character at a time, with decode_byte and
 * encode_char as the two directions of the same table. UTF-8 input is strict, and one malformed or
 * unmappable character rejects the whole text, while UTF-16 input always gives a result with '?'
 * in the gaps.
 */
#include "platform/codepage.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1. Undefined bytes keep their C1 value.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t decode_byte(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t{b};
}

// The C1 range 0x80 to 0x9F must go through the table: U+0080 has no byte, while U+0081 maps to
// itself.
std::optional<unsigned char> encode_char(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Three bytes are enough because decode_byte yields nothing above U+2122.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) append_utf8(out, decode_byte(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> utf8_to_cp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
        // Rejects a stray continuation byte and a sequence cut off by the end of the text.
        if (extra < 0 || i + extra >= text.size()) return std::nullopt;
        // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F,
        // so c goes from 0x2 to 0x82 to 0x20AC, which encode_char turns into byte 0x80.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        auto byte = encode_char(c);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        i += 1 + extra;
    }
    return out;
}

std::string utf16_to_cp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                    text[i + 1] < 0xE000;
        // Skipping the low half makes a pair one '?'; a lone surrogate also gives one, through
        // encode_char.
        if (pair) ++i;  // beyond Windows-1252 in any case
        auto byte = pair ? std::nullopt : encode_char(c);
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

}  // namespace platform
