// The WMI all-data chain the machine answers with, built from any instances (names of any bytes,
// data of any length, either layout) and walked back node by node: every node lies inside the
// chain on an 8-byte boundary, links to the next, and gives back the instance it was built from.
// Any text goes through the GUID parser: what it takes, it gives back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/wmi.h"
#include "sim/acpi/wmi_nodes.h"
#include "sim/state/le_words.h"

namespace {

namespace sim = platform::sim;
namespace w = platform::wmi;

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "wmi_nodes: %s\n", what);
    std::abort();
}

// The code points of well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); nullopt for anything else.
std::optional<std::u32string> StrictUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = c < 0x80                ? 0
                            : c >= 0xC2 && c < 0xE0 ? 1
                            : c >= 0xE0 && c < 0xF0 ? 2
                            : c >= 0xF0 && c < 0xF5 ? 3
                                                    : 4;
        if (extra == 4 || i + extra >= text.size()) return std::nullopt;
        char32_t cp = extra ? c & (0x3F >> extra) : c;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return std::nullopt;
            cp = cp << 6 | (d & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return std::nullopt;
        out += cp;
        i += extra + 1;
    }
    return out;
}

std::u32string CodePoints(const std::u16string& units) {
    std::u32string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
        out += u;
    }
    return out;
}

// The GUID's bytes written back as the text the parser takes, in capitals.
std::string GuidText(const sim::BinaryGuid& g) {
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void WalkChain(std::span<const std::uint8_t> chain, const sim::BinaryGuid& guid,
               std::uint64_t timestamp, const std::vector<sim::NodeInstance>& instances) {
    Check(instances.empty() == chain.empty(), "a chain for no instance, or none for some");
    std::size_t node = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const sim::NodeInstance& instance = instances[i];
        Check(node % 8 == 0, "a node off an 8-byte boundary");
        Check(node + w::WnodeAllDataHeaderSize + 8 <= chain.size(), "a header past the chain");
        auto n = chain.subspan(node);
        std::uint32_t size = sim::get32(n, w::WnodeBufferSize);
        Check(size <= n.size(), "a node larger than what is left of the chain");
        n = n.first(size);
        Check(std::equal(guid.begin(), guid.end(), n.begin() + w::WnodeGuid), "another GUID");
        Check((sim::get32(n, w::WnodeTimeStamp) |
               std::uint64_t{sim::get32(n, w::WnodeTimeStamp + 4)} << 32) == timestamp,
              "another time stamp");
        Check(sim::get32(n, w::WnodeInstanceCount) == 1, "not one instance a node");
        std::uint32_t flags = sim::get32(n, w::WnodeFlags);
        Check((flags & w::WNODE_FLAG_ALL_DATA) != 0, "not an all-data node");
        bool fixed = (flags & w::WNODE_FLAG_FIXED_INSTANCE_SIZE) != 0;
        Check(fixed == instance.fixed_size, "the other layout");
        std::uint32_t data_at = sim::get32(n, w::WnodeDataBlockOffset);
        std::uint32_t length = sim::get32(n, w::WnodeFixedInstanceSize);
        if (!fixed) {
            Check(sim::get32(n, w::WnodeOffsetInstanceDataAndLength) == data_at,
                  "the instance's data offset is not the data block's");
            length = sim::get32(n, w::WnodeOffsetInstanceDataAndLength + 4);
        }
        Check(data_at % 8 == 0, "data off an 8-byte boundary");
        Check(data_at <= size && length == size - data_at, "data not filling the node's end");
        Check(std::equal(instance.data.begin(), instance.data.end(), n.begin() + data_at,
                         n.begin() + data_at + length),
              "other data");
        std::uint32_t names = sim::get32(n, w::WnodeOffsetInstanceNameOffsets);
        Check(names + 4 <= data_at, "the name offsets past the data");
        std::uint32_t name_at = sim::get32(n, names);
        Check(name_at + 2 <= data_at, "the name past the data");
        std::uint16_t bytes = sim::get16(n, name_at);
        Check(bytes % 2 == 0 && name_at + 2 + bytes <= data_at, "a name running into the data");
        std::u16string name;
        for (std::size_t k = 0; k < bytes; k += 2)
            name += static_cast<char16_t>(sim::get16(n, name_at + 2 + k));
        if (auto expected = StrictUtf8(instance.name))
            Check(CodePoints(name) == *expected, "a name that does not decode to the instance's");
        std::uint32_t link = sim::get32(n, w::WnodeLinkage);
        if (i + 1 == instances.size()) {
            Check(link == 0, "the last node links on");
            Check(node + size == chain.size(), "bytes after the last node");
        } else {
            Check(link >= size && link - size < 8, "a link past the node's padding");
            node += link;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::string text = in.ConsumeRandomLengthString(48);
    if (auto parsed = sim::parse_guid(text))
        Check(GuidText(*parsed) == Upper(text), "a GUID that does not read back as its text");
    sim::BinaryGuid guid{};
    for (auto& b : guid) b = in.ConsumeIntegral<std::uint8_t>();
    auto timestamp = in.ConsumeIntegral<std::uint64_t>();
    std::vector<sim::NodeInstance> instances(in.ConsumeIntegralInRange<std::size_t>(0, 12));
    for (auto& instance : instances) {
        instance.fixed_size = in.ConsumeBool();
        instance.name = in.ConsumeRandomLengthString(300);
        std::string bytes = in.ConsumeRandomLengthString(600);
        instance.data.assign(bytes.begin(), bytes.end());
    }
    std::vector<std::uint8_t> chain = sim::all_data_chain(guid, timestamp, instances);
    WalkChain(chain, guid, timestamp, instances);
    return 0;
}
