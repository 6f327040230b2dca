// The chain of all-data nodes WMI answers a query with, built from plain instances: one node
// per instance, each 8-byte aligned and linked to the next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sim {

using BinaryGuid = std::array<std::uint8_t, 16>;

// "{A1BC18C0-A7C8-11D1-BF3C-00A0C9062910}" as the OS stores it: the first three fields
// little-endian, the last eight bytes in order.
std::optional<BinaryGuid> parse_guid(std::string_view text);

struct NodeInstance {
    std::string name;  // UTF-8; carried as UTF-16LE with its byte count
    std::vector<std::uint8_t> data;
    bool fixed_size;  // the node gives one instance size rather than an offset and length
};

// `timestamp`: 100 ns units since 1601.
std::vector<std::uint8_t> all_data_chain(const BinaryGuid& guid, std::uint64_t timestamp,
                                         const std::vector<NodeInstance>& instances);

}  // namespace platform::sim
