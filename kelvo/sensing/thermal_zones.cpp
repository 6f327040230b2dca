/*
 * Fills a table of up to ten thermal zones from a WMI data block and converts its temperatures for
 * display. A read checks that polling is on and the power status is readable, touches the power
 * policy, queries the block, and then copies node after node into the slot of the same position.
 * The parsing helpers go through Chain, so an offset that leads outside the buffer ends the walk.
 * The query runs before the table's lock is taken, which is then held until the whole table is
 * filled.
 */
#include "sensing/thermal_zones.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/le_word.h"
#include "platform/codepage.h"
#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/ui/message_box.h"
#include "platform/wmi.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"

ThermalZoneRecord g_ThermalZones[MaxThermalZones];
std::mutex g_ThermalZonesLock;

namespace {

namespace wmi = platform::wmi;
namespace power = platform::power;

// Bounded little-endian reads over the chain: an offset that leads outside it reads as absent.
struct Chain {
    std::span<const std::uint8_t> bytes;
    // The size is compared with what remains after `at`, because at + size could wrap for a huge
    // offset and pass the test.
    bool has(std::size_t at, std::size_t size) const {
        return at <= bytes.size() && size <= bytes.size() - at;
    }
    std::optional<std::uint32_t> word(std::size_t at) const {
        if (!has(at, 4)) return std::nullopt;
        return LeWord(bytes, at);
    }
};

// The node's first instance name: a byte count, then UTF-16LE.
std::string InstanceName(const Chain& c, std::size_t node) {
    auto offsets = c.word(node + wmi::WnodeOffsetInstanceNameOffsets);
    auto first = offsets ? c.word(node + *offsets) : std::nullopt;
    if (!first || !c.has(node + *first, 2)) return {};
    std::size_t at = node + *first;
    std::size_t bytes = c.bytes[at] | c.bytes[at + 1] << 8;
    if (!c.has(at + 2, bytes)) return {};
    std::u16string name;
    // An odd last byte is dropped: with a count of 5, i takes 0 and 2, which gives two characters.
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
        name += static_cast<char16_t>(c.bytes[at + 2 + i] | c.bytes[at + 3 + i] << 8);
    return platform::utf16_to_cp1252(name);
}

// Where the node's (first) instance data starts, when its 76 bytes lie inside the chain.
std::optional<std::size_t> InstanceData(const Chain& c, std::size_t node) {
    auto flags = c.word(node + wmi::WnodeFlags);
    if (!flags) return std::nullopt;
    // Fixed-size instances have their data offset in the header itself; otherwise it is the first
    // word of the first offset and length pair.
    auto offset = (*flags & wmi::WNODE_FLAG_FIXED_INSTANCE_SIZE)
                      ? c.word(node + wmi::WnodeDataBlockOffset)
                      : c.word(node + wmi::WnodeOffsetInstanceDataAndLength);
    if (!offset || !c.has(node + *offset, ThermalZoneDataSize)) return std::nullopt;
    return node + *offset;
}

void FillSlot(ThermalZoneRecord& z, const Chain& c, std::size_t data, std::uint8_t index,
              const std::string& name) {
    // The caller must have `data` from InstanceData: its check of all 76 bytes is why the 19 reads
    // below are dereferenced without a test.
    std::uint32_t words[ThermalZoneDataSize / 4];
    for (std::size_t k = 0; k < std::size(words); ++k) words[k] = *c.word(data + 4 * k);
    z.ThermalStamp = words[0];
    z.ThermalConstant1 = words[1];
    z.ThermalConstant2 = words[2];
    z.Processors = words[3];
    z.SamplingPeriod = words[4];
    z.CurrentTemperature = words[5];
    z.PassiveTripPoint = words[6];
    z.CriticalTripPoint = words[7];
    z.ActiveTripPointCount = words[8];
    std::memcpy(z.ActiveTripPoint, &words[9], sizeof z.ActiveTripPoint);
    // A number other than 0 marks the slot as taken, which is what ZonesPresent and
    // SelectedZoneDegrees look for.
    z.ZoneNumber = index + 1u;
    z.ZoneIndex = index;
    // A longer name is cut to 99 bytes, which leaves room for the terminator.
    std::size_t n = std::min<std::size_t>(name.size(), sizeof z.ZoneName - 1);
    std::memcpy(z.ZoneName, name.data(), n);
    z.ZoneName[n] = '\0';
}

void PolicyBox(const char* text) {
    platform::ui::message_box(
        {false, ToolCaption, text, platform::ui::Buttons::Ok, platform::ui::Icon::None});
}

}  // namespace

std::uint32_t PassiveTenthsC(std::uint32_t tenths_k) {
    std::uint32_t c = ZoneTenthsC(tenths_k);
    // The subtraction in ZoneTenthsC can wrap: 2731 becomes 0xFFFFFFFF and gives 0 here, while
    // 3632 gives 900, shown as 90.0 degrees.
    return c == 0xFFFFFFFF || c == 0x19999888 ? 0 : c;
}

std::uint32_t ZonesPresent() {
    std::uint32_t n = 0;
    while (n < MaxThermalZones && g_ThermalZones[n].ZoneNumber != 0) ++n;
    return n;
}

int SelectedZoneDegrees() {
    std::uint32_t index = ThermalZoneIndex(ReadFlags(g_Settings.TestFlags));
    // The settings field is four bits wide and can hold 0 to 15, so an index past the ten slots
    // has to be caught before the table is read.
    if (index >= MaxThermalZones || g_ThermalZones[index].ZoneNumber == 0) return 0;
    // The division drops the tenths: 3189 gives 457, then 45.
    return static_cast<int>(ZoneTenthsC(g_ThermalZones[index].CurrentTemperature) / 10);
}

void RefreshThermalPolicy(bool on_ac) {
    const std::uint32_t level = on_ac ? power::SystemPowerPolicyAc : power::SystemPowerPolicyDc;
    std::uint8_t policy[power::SystemPowerPolicySize];
    if (power::call_power_information(level, {}, policy) != power::STATUS_SUCCESS) {
        PolicyBox("Error: First CallNtPowerInformation() call failed.\r\n");
        return;
    }
    std::uint8_t& fan = policy[power::SppFanThrottleTolerance];
    // `fan` refers into the buffer and is overwritten below, so the value to put back is copied
    // first.
    const std::uint8_t tolerance = fan, minimum = policy[power::SppMinThrottle];
    // With a tolerance of 80 and a minimum of 50 this sends 50; with both at 50 it sends 100.
    fan = tolerance == minimum ? 100 : minimum;
    if (power::call_power_information(level, policy, policy) != power::STATUS_SUCCESS) {
        PolicyBox("Error: Second CallNtPowerInformation() call failed.\r\n");
        return;
    }
    fan = tolerance;
    if (power::call_power_information(level, policy, policy) != power::STATUS_SUCCESS)
        PolicyBox("Error: Third CallNtPowerInformation() call failed.\r\n");
}

bool ReadThermalZones() {
    if (!(ReadFlags(g_Settings.TestFlags) & PollForChanges)) return false;
    auto status = platform::power::get_system_power_status();
    if (!status) {
        AppendResult(1, "Error reading AC status - Aborting Workload");
        return false;
    }
    // This has to come before the query, which would otherwise read the zones without the refresh.
    RefreshThermalPolicy(status->ACLineStatus != 0);
    std::uint32_t error = 0;
    auto block = wmi::open_block(wmi::ThermalZoneTemperatureGuid, error);
    if (!block) return false;
    wmi::AllData all = block->query_all_data();
    block.reset();
    if (all.status != wmi::ERROR_SUCCESS) return false;
    Chain chain{all.nodes};
    // The early returns above leave the table as the last successful read left it.
    std::lock_guard lock(g_ThermalZonesLock);
    std::size_t node = 0;
    for (std::uint8_t i = 0; i < MaxThermalZones; ++i) {
        auto data = InstanceData(chain, node);
        if (!data) break;  // a node that does not fit ends the chain
        FillSlot(g_ThermalZones[i], chain, *data, i, InstanceName(chain, node));
        // The linkage is the distance in bytes from this node to the next, and 0 in the last one.
        auto link = chain.word(node + wmi::WnodeLinkage);
        if (!link || *link == 0) break;
        node += *link;
    }
    // True means that the query worked, even when no node fitted and no slot was filled.
    return true;
}

void ResetThermalZonesState() {
    std::lock_guard lock(g_ThermalZonesLock);
    // A cleared record has zone number 0, so ZonesPresent returns 0 afterwards.
    for (auto& z : g_ThermalZones) z = ThermalZoneRecord{};
}
