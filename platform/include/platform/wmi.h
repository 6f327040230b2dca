// WMI data blocks: the all-data query of a block, answered as the chain of all-data nodes the OS
// returns. The layout constants below are those of that chain; readers walk the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::wmi {

inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_WMI_GUID_NOT_FOUND = 4200;
inline constexpr std::uint32_t ERROR_WMI_INSTANCE_NOT_FOUND =
    4201;  // the block has no instance now
inline constexpr std::uint32_t ERROR_WMI_SERVER_UNAVAILABLE = 4208;  // WMI does not answer

// The thermal zones' temperature block.
inline constexpr std::string_view ThermalZoneTemperatureGuid =
    "{A1BC18C0-A7C8-11D1-BF3C-00A0C9062910}";

// One all-data node (little-endian 32-bit fields at these offsets):
inline constexpr std::size_t WnodeBufferSize = 0;  // the node's size in bytes
inline constexpr std::size_t WnodeProviderId = 4;
inline constexpr std::size_t WnodeVersion = 8;
inline constexpr std::size_t WnodeLinkage = 12;    // offset from this node to the next; 0: last
inline constexpr std::size_t WnodeTimeStamp = 16;  // 8 bytes: 100 ns units since 1601 (UTC)
inline constexpr std::size_t WnodeGuid = 24;       // 16 bytes: the block's GUID
inline constexpr std::size_t WnodeClientContext = 40;
inline constexpr std::size_t WnodeFlags = 44;
inline constexpr std::size_t WnodeDataBlockOffset =
    48;  // fixed-size instances: where the data starts
inline constexpr std::size_t WnodeInstanceCount = 52;
inline constexpr std::size_t WnodeOffsetInstanceNameOffsets = 56;  // to an array of name offsets
// With fixed-size instances, the size of one; otherwise the start of an array of
// (offset of instance data, its length) pairs, one per instance.
inline constexpr std::size_t WnodeFixedInstanceSize = 60;
inline constexpr std::size_t WnodeOffsetInstanceDataAndLength = 60;
inline constexpr std::size_t WnodeAllDataHeaderSize = 60;

inline constexpr std::uint32_t WNODE_FLAG_ALL_DATA = 0x00000001;
inline constexpr std::uint32_t WNODE_FLAG_FIXED_INSTANCE_SIZE = 0x00000010;
// An instance name (at an offset from the node's start): a 16-bit byte count, then UTF-16LE.

// An instance of the thermal zones' temperature block: 19 little-endian 32-bit words.
inline constexpr std::size_t ThermalZoneInstanceSize = 76;
inline constexpr std::size_t TzThermalStamp = 0;
inline constexpr std::size_t TzThermalConstant1 = 4;
inline constexpr std::size_t TzThermalConstant2 = 8;
inline constexpr std::size_t TzReserved = 12;        // the processors its passive cooling acts on
inline constexpr std::size_t TzSamplingPeriod = 16;  // tenths of a second
inline constexpr std::size_t TzCurrentTemperature = 20;  // tenths of a kelvin, as the trip points
inline constexpr std::size_t TzPassiveTripPoint = 24;    // 0: none
inline constexpr std::size_t TzCriticalTripPoint = 28;   // 0: none
inline constexpr std::size_t TzActiveTripPointCount = 32;
inline constexpr std::size_t TzActiveTripPoint = 36;  // ten words

// A block with no instance at the moment (a machine without thermal zones) answers
// ERROR_WMI_INSTANCE_NOT_FOUND; WMI gone since the open answers ERROR_WMI_SERVER_UNAVAILABLE.
struct AllData {
    std::uint32_t status = ERROR_SUCCESS;
    std::vector<std::uint8_t> nodes;  // the chain, when the status is ERROR_SUCCESS
};

class PLATFORM_API DataBlock {
public:
    virtual ~DataBlock() = default;
    virtual AllData query_all_data() = 0;
};

// Null when the block cannot be opened: ERROR_WMI_GUID_NOT_FOUND for a GUID no provider serves,
// ERROR_WMI_SERVER_UNAVAILABLE when WMI does not answer. GUIDs compare without case.
PLATFORM_API std::unique_ptr<DataBlock> open_block(std::string_view guid, std::uint32_t& error);

}  // namespace platform::wmi
