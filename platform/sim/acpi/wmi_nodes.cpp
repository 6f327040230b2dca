#include "sim/acpi/wmi_nodes.h"

#include <cctype>

#include "platform/wmi.h"
#include "sim/state/le_words.h"

namespace platform::sim {
namespace {

namespace w = platform::wmi;

constexpr std::uint32_t kProviderId = 0x00000100;  // the ACPI provider's registration
constexpr std::uint32_t kNodeVersion = 1;

std::size_t align8(std::size_t n) {
    return (n + 7) & ~std::size_t{7};
}

// UTF-8 to UTF-16 code units; a sequence cut short leaves its bytes as they are.
std::u16string utf16_of(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (i + extra >= utf8.size()) extra = 0;
        std::uint32_t cp = extra ? c & (0x3F >> extra) : c;
        for (std::size_t k = 1; k <= extra; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One node of one instance: the header, the instance's size or its (offset, length), the
// name offsets, the name, then the data on an 8-byte boundary.
std::vector<std::uint8_t> node_of(const BinaryGuid& guid, std::uint64_t timestamp,
                                  const NodeInstance& instance) {
    std::u16string name = utf16_of(instance.name);
    std::size_t names_at = w::WnodeAllDataHeaderSize + (instance.fixed_size ? 4 : 8);
    std::size_t name_at = names_at + 4;
    std::size_t data_at = align8(name_at + 2 + name.size() * 2);
    std::vector<std::uint8_t> node(data_at + instance.data.size());
    std::span<std::uint8_t> b(node);
    put32(b, w::WnodeBufferSize, static_cast<std::uint32_t>(node.size()));
    put32(b, w::WnodeProviderId, kProviderId);
    put32(b, w::WnodeVersion, kNodeVersion);
    put32(b, w::WnodeTimeStamp, static_cast<std::uint32_t>(timestamp));
    put32(b, w::WnodeTimeStamp + 4, static_cast<std::uint32_t>(timestamp >> 32));
    std::copy(guid.begin(), guid.end(), node.begin() + w::WnodeGuid);
    put32(b, w::WnodeFlags,
          w::WNODE_FLAG_ALL_DATA | (instance.fixed_size ? w::WNODE_FLAG_FIXED_INSTANCE_SIZE : 0));
    put32(b, w::WnodeDataBlockOffset, static_cast<std::uint32_t>(data_at));
    put32(b, w::WnodeInstanceCount, 1);
    put32(b, w::WnodeOffsetInstanceNameOffsets, static_cast<std::uint32_t>(names_at));
    if (instance.fixed_size) {
        put32(b, w::WnodeFixedInstanceSize, static_cast<std::uint32_t>(instance.data.size()));
    } else {
        put32(b, w::WnodeOffsetInstanceDataAndLength, static_cast<std::uint32_t>(data_at));
        put32(b, w::WnodeOffsetInstanceDataAndLength + 4,
              static_cast<std::uint32_t>(instance.data.size()));
    }
    put32(b, names_at, static_cast<std::uint32_t>(name_at));
    put16(b, name_at, static_cast<std::uint16_t>(name.size() * 2));
    for (std::size_t i = 0; i < name.size(); ++i) put16(b, name_at + 2 + 2 * i, name[i]);
    std::copy(instance.data.begin(), instance.data.end(),
              node.begin() + static_cast<std::ptrdiff_t>(data_at));
    return node;
}

}  // namespace

std::optional<BinaryGuid> parse_guid(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    std::string digits;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        bool dash_place = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash_place != (text[i] == '-')) return std::nullopt;
        if (!dash_place) {
            if (hex_digit(text[i]) < 0) return std::nullopt;
            digits += text[i];
        }
    }
    std::uint8_t bytes[16];
    for (std::size_t i = 0; i < 16; ++i)
        bytes[i] =
            static_cast<std::uint8_t>(hex_digit(digits[2 * i]) << 4 | hex_digit(digits[2 * i + 1]));
    // Data1 (4 bytes), Data2 and Data3 (2 each) are numbers, stored little-endian.
    return BinaryGuid{bytes[3],  bytes[2],  bytes[1],  bytes[0], bytes[5],  bytes[4],
                      bytes[7],  bytes[6],  bytes[8],  bytes[9], bytes[10], bytes[11],
                      bytes[12], bytes[13], bytes[14], bytes[15]};
}

std::vector<std::uint8_t> all_data_chain(const BinaryGuid& guid, std::uint64_t timestamp,
                                         const std::vector<NodeInstance>& instances) {
    std::vector<std::uint8_t> chain;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (i > 0) {
            // The previous node links to this one, which starts on an 8-byte boundary.
            std::size_t at = align8(chain.size());
            chain.resize(at, 0);
            put32(chain, previous + w::WnodeLinkage, static_cast<std::uint32_t>(at - previous));
            previous = at;
        }
        auto node = node_of(guid, timestamp, instances[i]);
        chain.insert(chain.end(), node.begin(), node.end());
    }
    return chain;
}

}  // namespace platform::sim
