// The thermal zones' WMI temperature block: a chain of all-data nodes, one per zone, in both
// node layouts; the zones' temperatures follow the processors they sit near.
#include "platform/wmi.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>

#include "platform/sim/faults.h"
#include "platform/sim/machine.h"
#include "platform/time.h"
#include "sim/state/le_words.h"
#include "support/program.h"
#include "support/temp_machine.h"
#include "support/until.h"

namespace {

namespace sim = platform::sim;
namespace wmi = platform::wmi;
using sim::get16;
using sim::get32;

// {A1BC18C0-A7C8-11D1-BF3C-00A0C9062910} as the nodes carry it.
constexpr std::array<std::uint8_t, 16> kBinaryGuid = {
    0xC0, 0x18, 0xBC, 0xA1, 0xC8, 0xA7, 0xD1, 0x11, 0xBF, 0x3C, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0x10};

// One node of the chain reduced to what the tests compare. Walk fills it alike for either layout,
// so a test can read a zone's values without caring how the node carried them.
struct WalkedZone {
    bool fixed_size = false;
    std::string name;  // the instance name, ASCII here
    // Indexed by kTc1 and its neighbours below. Words 9 to 18 are the ten active trip points,
    // which is why the array ends at 19.
    std::array<std::uint32_t, 19> words{};
};

// Walks the chain as a reader must, by each node's links and offsets, checking on the way what
// every node holds.
std::vector<WalkedZone> Walk(const std::vector<std::uint8_t>& chain) {
    std::vector<WalkedZone> out;
    std::span<const std::uint8_t> all(chain);
    // The loop has no condition of its own: it ends at a node whose link is 0, or early at one
    // whose bounds don't hold.
    for (std::size_t at = 0;;) {
        EXPECT_EQ(at % 8, 0u) << "nodes start on 8-byte boundaries";
        // Checked before any field of the node is read. ADD_FAILURE only records the failure, so
        // the break is what ends the walk; the zones gathered so far are still returned.
        if (at + wmi::WnodeAllDataHeaderSize + 8 > chain.size()) {
            ADD_FAILURE() << "a node at " << at << " runs past the chain's " << chain.size()
                          << " bytes";
            break;
        }
        std::uint32_t size = get32(all, at + wmi::WnodeBufferSize);
        EXPECT_LE(at + size, chain.size());
        // A failed EXPECT_LE above doesn't stop the walk, so the size is clamped to what the chain
        // has left; subspan must not reach past its end. From here on offsets count from the
        // node's start, not the chain's.
        auto node = all.subspan(at, std::min<std::size_t>(size, chain.size() - at));
        EXPECT_TRUE(
            std::equal(kBinaryGuid.begin(), kBinaryGuid.end(), node.begin() + wmi::WnodeGuid));
        EXPECT_EQ(get32(node, wmi::WnodeInstanceCount), 1u);
        std::uint32_t flags = get32(node, wmi::WnodeFlags);
        EXPECT_TRUE(flags & wmi::WNODE_FLAG_ALL_DATA);
        WalkedZone z;
        // This flag alone picks the layout. With it set, the offset and the size sit in two
        // separate header fields; without it, they are a pair, the length 4 bytes behind the
        // offset.
        z.fixed_size = (flags & wmi::WNODE_FLAG_FIXED_INSTANCE_SIZE) != 0;
        std::uint32_t data = z.fixed_size ? get32(node, wmi::WnodeDataBlockOffset)
                                          : get32(node, wmi::WnodeOffsetInstanceDataAndLength);
        std::uint32_t length = z.fixed_size
                                   ? get32(node, wmi::WnodeFixedInstanceSize)
                                   : get32(node, wmi::WnodeOffsetInstanceDataAndLength + 4);
        EXPECT_EQ(length, wmi::ThermalZoneInstanceSize);
        EXPECT_EQ(data % 8, 0u) << "the instance data is 8-byte aligned";
        // The EXPECTs above let a bad node through, so this bound needs a break of its own before
        // the words are read.
        if (data + length > node.size()) {
            ADD_FAILURE() << "the instance runs past its node";
            break;
        }
        for (std::size_t k = 0; k < z.words.size(); ++k) z.words[k] = get32(node, data + 4 * k);
        // Two steps lead to the name: the header field locates a table of offsets, and its first
        // entry, the only one needed for a single instance, locates the name. A 16-bit count of
        // bytes comes first, then the 16-bit characters.
        std::uint32_t name_at = get32(node, get32(node, wmi::WnodeOffsetInstanceNameOffsets));
        std::uint16_t bytes = get16(node, name_at);
        EXPECT_LE(name_at + 2u + bytes, data) << "the name lies before the data";
        // The count is in bytes, so k moves by two: a count of 4 gives k = 0 and 2. The first
        // condition drops an odd last byte; the second tests the high byte of the character about
        // to be read, keeping both of its bytes inside the node.
        for (std::size_t k = 0; k + 1 < bytes && name_at + 3 + k < node.size(); k += 2)
            z.name += static_cast<char>(get16(node, name_at + 2 + k));
        out.push_back(z);
        // The link is relative to this node, so it is added to the position rather than replacing
        // it.
        std::uint32_t link = get32(node, wmi::WnodeLinkage);
        if (link == 0) break;
        EXPECT_GE(link, size) << "the next node follows this one";
        at += link;
    }
    return out;
}

std::uint32_t Kelvin(double celsius) {
    // Tenths of a kelvin, the unit of the temperature words. 0 C counts as 2732, and the extra
    // half makes the truncating cast round to the nearest tenth: 90 C gives 3632.5, stored as
    // 3632.
    return static_cast<std::uint32_t>(celsius * 10 + 2732.5);
}

// Positions in WalkedZone::words. kActive is the first of ten consecutive trip points, so tests
// add 0 to 9 to it. Word 0 has no name because no test here reads it.
constexpr std::size_t kTc1 = 1, kTc2 = 2, kMask = 3, kSampling = 4, kNow = 5, kPassive = 6,
                      kCritical = 7, kActiveCount = 8, kActive = 9;

// The query helpers are static and take no machine: they ask whichever one is running. A test that
// needs a certain set of zones must therefore call Boot or BootText before them.
class Wmi : public ::testing::Test {
protected:
    void Boot(const std::string& profile) { machine_.boot(profile); }
    void BootText(const std::string& toml) { machine_.boot_text(toml, "zones"); }
    static wmi::AllData Query() {
        std::uint32_t error = 0;
        auto block = wmi::open_block(wmi::ThermalZoneTemperatureGuid, error);
        EXPECT_TRUE(block) << error;
        // A failed open is handed back as a result with the open's error and no nodes, so callers
        // find either failure in the same status field.
        return block ? block->query_all_data() : wmi::AllData{error, {}};
    }
    // Only for machines that have zones: Walk reports an empty chain as a failure, so the test
    // without zones uses Query directly.
    static std::vector<WalkedZone> Zones() {
        auto all = Query();
        EXPECT_EQ(all.status, wmi::ERROR_SUCCESS);
        return Walk(all.nodes);
    }
    kelvo_test::TempMachine machine_;
};

TEST_F(Wmi, TheDefaultNotebooksZonesAreOneNodeEachInBothLayouts) {
    auto zones = Zones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].name, "\\_TZ.THRM_0");
    EXPECT_EQ(zones[1].name, "\\_TZ.THR2_0");
    EXPECT_TRUE(zones[0].fixed_size);
    EXPECT_FALSE(zones[1].fixed_size);
    for (const auto& z : zones) {
        EXPECT_EQ(z.words[kTc1], 2u);
        EXPECT_EQ(z.words[kTc2], 5u);
        EXPECT_EQ(z.words[kMask], 0x3u) << "both processors";
        EXPECT_EQ(z.words[kSampling], 50u);
        // An idle machine: never below the 35 C room, plus most of the cores' ten degrees above
        // it.
        EXPECT_GE(z.words[kNow], Kelvin(35));
        EXPECT_LE(z.words[kNow], Kelvin(47));
    }
    EXPECT_EQ(zones[0].words[kPassive], Kelvin(90));
    EXPECT_EQ(zones[0].words[kCritical], Kelvin(100));
    EXPECT_EQ(zones[1].words[kPassive], Kelvin(88));
    EXPECT_EQ(zones[1].words[kCritical], Kelvin(98));
    // The fan's two levels switch at the first zone's active trip points, hottest first.
    EXPECT_EQ(zones[0].words[kActiveCount], 2u);
    EXPECT_EQ(zones[0].words[kActive], Kelvin(60));
    EXPECT_EQ(zones[0].words[kActive + 1], Kelvin(50));
    EXPECT_EQ(zones[1].words[kActiveCount], 0u);
}

TEST_F(Wmi, EachProfileAnswersItsZones) {
    struct Case {
        const char* profile;
        std::size_t zones;
    } cases[] = {{"zones-one", 1}, {"default", 2}, {"zones-eleven", 11}};
    for (const auto& c : cases) {
        Boot(c.profile);
        auto zones = Zones();
        ASSERT_EQ(zones.size(), c.zones) << c.profile;
        // Names and layouts are compared for the eleven-zone profile only; for the others the
        // count is enough. Indexing the literal yields one character, so zone 10 is expected as
        // \_TZ.THRA_0.
        for (std::size_t i = 0; i < zones.size() && c.zones == 11; ++i) {
            EXPECT_EQ(zones[i].name, std::string("\\_TZ.THR") + "0123456789A"[i] + "_0");
            EXPECT_EQ(zones[i].fixed_size, i % 2 == 0) << "the layouts alternate";
        }
    }
    // The last profile's zones: trip points absent and given, fans, a zone over one processor.
    auto zones = Zones();
    // Indices up to 10 are valid here because the loop ended on zones-eleven and asserted its
    // count. Reordering the cases would break these lines.
    EXPECT_EQ(zones[2].words[kPassive], 0u) << "no passive trip point";
    EXPECT_EQ(zones[2].words[kCritical], Kelvin(97));
    EXPECT_EQ(zones[1].words[kActiveCount], 2u);
    EXPECT_EQ(zones[1].words[kActive], Kelvin(61));
    EXPECT_EQ(zones[1].words[kActive + 1], Kelvin(51));
    // With a count of 2, the slot behind the last trip point reads 0.
    EXPECT_EQ(zones[1].words[kActive + 2], 0u);
    // Only bit 1 is set: the second processor alone.
    EXPECT_EQ(zones[10].words[kMask], 0x2u);

    Boot("zones-one");
    zones = Zones();
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_FALSE(zones[0].fixed_size) << "the profile chose the layout";
    EXPECT_EQ(zones[0].words[kActive], Kelvin(70));
}

TEST_F(Wmi, AMachineWithoutZonesOpensTheBlockButHasNoInstance) {
    Boot("zones-none");
    // Query itself expects the open to succeed, so the status checked below can only come from the
    // query.
    auto all = Query();
    EXPECT_EQ(all.status, wmi::ERROR_WMI_INSTANCE_NOT_FOUND);
    EXPECT_TRUE(all.nodes.empty());
}

TEST_F(Wmi, ZoneKeysReachTheInstance) {
    // Whole and fractional numbers are mixed on purpose to show that both reach the instance. The
    // ten active points fill every slot, the last being word 18, the end of the array.
    BootText(
        "[[thermal_zone]]\nname = \"\\\\_TZ.TZ01\"\ntc1 = 7\ntc2 = 11\nprocessors = "
        "0x1\nsampling_period = 120\n"
        "passive_c = 0.0\ncritical_c = 0\nactive_c = [75.5, 65, 55, 45, 40, 35, 30, 25, 20, "
        "15]\nfixed_size = false\n");
    auto zones = Zones();
    ASSERT_EQ(zones.size(), 1u);
    const auto& w = zones[0].words;
    EXPECT_FALSE(zones[0].fixed_size);
    EXPECT_EQ(w[kTc1], 7u);
    EXPECT_EQ(w[kTc2], 11u);
    EXPECT_EQ(w[kMask], 0x1u);
    EXPECT_EQ(w[kSampling], 120u);
    EXPECT_EQ(w[kPassive], 0u);
    EXPECT_EQ(w[kCritical], 0u);
    EXPECT_EQ(w[kActiveCount], 10u);
    EXPECT_EQ(w[kActive], Kelvin(75.5));
    EXPECT_EQ(w[kActive + 9], Kelvin(15));
}

TEST_F(Wmi, OnlyTheTemperatureBlockHasAProvider) {
    std::uint32_t error = 0;
    EXPECT_FALSE(wmi::open_block("{05901221-D566-11D1-B2F0-00A0C9062910}", error));
    EXPECT_EQ(error, wmi::ERROR_WMI_GUID_NOT_FOUND);
    EXPECT_FALSE(wmi::open_block("not a guid", error));
    EXPECT_EQ(error, wmi::ERROR_WMI_GUID_NOT_FOUND);
    // error still holds the failure from the open before, so the check after this one also shows
    // that a successful open resets it.
    EXPECT_TRUE(wmi::open_block("{a1bc18c0-a7c8-11d1-bf3c-00a0c9062910}", error))
        << "GUIDs compare without case";
    EXPECT_EQ(error, wmi::ERROR_SUCCESS);
}

TEST_F(Wmi, TheFaultFailsTheOpensItCounts) {
    // Two opens are to fail after one has passed, as the sequence below shows; every open counts,
    // even though its block is dropped at once.
    ASSERT_TRUE(sim::inject_wmi_fault(2, 1));
    std::uint32_t error = 0;
    EXPECT_TRUE(wmi::open_block(wmi::ThermalZoneTemperatureGuid, error)) << "the first open passes";
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(wmi::open_block(wmi::ThermalZoneTemperatureGuid, error));
        EXPECT_EQ(error, wmi::ERROR_WMI_SERVER_UNAVAILABLE);
    }
    EXPECT_TRUE(wmi::open_block(wmi::ThermalZoneTemperatureGuid, error)) << "used up";
    // Without arguments the very next open fails, and clearing the faults lets the following one
    // through.
    ASSERT_TRUE(sim::inject_wmi_fault());
    EXPECT_FALSE(wmi::open_block(wmi::ThermalZoneTemperatureGuid, error));
    sim::clear_faults();
    EXPECT_TRUE(wmi::open_block(wmi::ThermalZoneTemperatureGuid, error));
}

TEST_F(Wmi, ABlockOfAMachineThatWentOffNoLongerAnswers) {
    std::uint32_t error = 0;
    // Opened while the machine still runs: the test is about a block that outlives it, which must
    // give the same error as a fresh open.
    auto block = wmi::open_block(wmi::ThermalZoneTemperatureGuid, error);
    ASSERT_TRUE(block);
    ASSERT_TRUE(sim::power_off(machine_.dir()).ok);
    EXPECT_EQ(block->query_all_data().status, wmi::ERROR_WMI_SERVER_UNAVAILABLE);
    EXPECT_FALSE(wmi::open_block(wmi::ThermalZoneTemperatureGuid, error));
    EXPECT_EQ(error, wmi::ERROR_WMI_SERVER_UNAVAILABLE);
}

TEST_F(Wmi, AZoneWarmsWithTheProcessorItSitsNearAndCoolsAfter) {
    // The model 50 times faster than the clock: the zones' lag is a fraction of a second.
    BootText(
        "[thermal]\nidle_c = 40.0\nambient_c = 35.0\nr_c_per_w = 4.0\nc_j_per_c = "
        "0.5\nacceleration = 50.0\nsink_c_per_w = 0.0\ndynamic_w = 14.0\n"
        "[[thermal_zone]]\nname = \"\\\\_TZ.CPUA\"\nprocessors = 0x1\n"
        "[[thermal_zone]]\nname = \"\\\\_TZ.CPUB\"\nprocessors = 0x2\n");
    auto now = [] {
        auto zones = Zones();
        return zones.size() == 2 ? std::pair(zones[0].words[kNow], zones[1].words[kNow])
                                 : std::pair(0u, 0u);
    };
    auto until = [](auto condition) { return kelvo_test::Until(condition, 15000); };
    auto idle = now();
    kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()},
                             {"100", "0"});
    ASSERT_TRUE(load.started());
    // However small a share of the core the host gives the workload, the zone warms visibly.
    EXPECT_TRUE(until([&] { return now().first >= idle.first + 50; }))
        << "5 degrees up: " << now().first;
    EXPECT_LT(now().second, idle.second + 20) << "the other processor's zone stays where it was";
    load.signal(SIGKILL);
    load.wait(5000);
    EXPECT_TRUE(until([&] { return now().first <= idle.first + 20; })) << now().first;
}

}  // namespace
