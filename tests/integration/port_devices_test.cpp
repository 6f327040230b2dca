// The Ports-class devices as the device manager lists them: node status, properties, the class
// key and the logical configurations; and the device map of the parallel ports.
#include "platform/port_devices.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace pd = platform::port_devices;
namespace reg = platform::registry;

// Lower case without leading zeros, the form the expected strings use. The longest result is "0x",
// 16 digits and the closing zero, 19 bytes of the 24. The cast makes the argument match %llx where
// `uint64_t` is another type.
std::string Hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// A device's node status, e.g. "0x100200a/0" or "unreadable".
std::string Node(const pd::DeviceList& list, std::size_t i) {
    // Empty both for a device whose status can't be read and for an index past the end of the
    // list.
    auto n = list.node_status(i);
    // The status is in hex but the problem is in decimal, so "0x1002400/10" means problem ten.
    return n ? Hex(n->status) + "/" + std::to_string(n->problem) : "unreadable";
}

// Its four properties: the text, or the error of the read.
std::string Properties(const pd::DeviceList& list, std::size_t i) {
    std::string out;
    // This order fixes the order of the fields in every expected string below.
    for (auto which : {pd::Property::FriendlyName, pd::Property::DeviceDesc, pd::Property::Class,
                       pd::Property::ClassGuid}) {
        auto read = list.property(i, which);
        // A nonzero error replaces the text, so a failed read can't pass for an empty property.
        out += (out.empty() ? "" : " | ") +
               (read.error ? "error " + std::to_string(read.error) : read.text);
    }
    return out;
}

// Its three configurations: "allocated 0x378-0x37f 0x778-0x77a; forced none; boot ...".
std::string Configs(const pd::DeviceList& list, std::size_t i) {
    std::string out;
    const std::pair<pd::ConfigKind, const char*> kinds[] = {
        {pd::ConfigKind::Allocated, "allocated"},
        {pd::ConfigKind::Forced, "forced"},
        {pd::ConfigKind::Boot, "boot"}};
    for (auto [kind, word] : kinds) {
        out += (out.empty() ? "" : "; ") + std::string(word);
        // A configuration that is absent prints "none", while one that is present without ranges
        // prints "empty". The profiles tell these apart by leaving a key out or giving it an empty
        // list.
        auto config = list.config(i, kind);
        if (!config)
            out += " none";
        else if (config->io.empty())
            out += " empty";
        // `config` is tested on each pass because the "none" case also reaches this loop and must
        // not dereference it.
        for (std::size_t k = 0; config && k < config->io.size(); ++k) {
            const auto& r = config->io[k];
            // An unreadable range still takes its place in the list, so the ranges after it keep
            // their index.
            out += r.readable ? " " + Hex(r.base) + "-" + Hex(r.end) : " unreadable";
        }
    }
    return out;
}

class PortDevices : public ::testing::Test {
protected:
    void Boot(const std::string& profile) { machine_.boot(profile); }
    void BootText(const std::string& toml) { machine_.boot_text(toml, "ports"); }
    // Takes a new list from the machine as it is now. A list does not follow later boots, so tests
    // call this again after each one.
    static std::unique_ptr<pd::DeviceList> Ports() {
        auto list = pd::present_devices(pd::PortsClassGuid);
        EXPECT_TRUE(list);
        return list;
    }
    kelvo_test::TempMachine machine_;
};

TEST_F(PortDevices, TheDefaultNotebookHasASerialAndAnEcpPrinterPort) {
    auto list = Ports();
    // Fatal, since the checks below index devices 0 and 1 directly.
    ASSERT_EQ(list->count(), 2u);
    const char* ports_guid = pd::PortsClassGuid;
    EXPECT_EQ(Node(*list, 0), "0x100200a/0");
    EXPECT_EQ(
        Properties(*list, 0),
        std::string("Communications Port (COM1) | Communications Port | Ports | ") + ports_guid);
    EXPECT_EQ(Configs(*list, 0), "allocated 0x3f8-0x3ff; forced none; boot 0x3f8-0x3ff");
    EXPECT_EQ(Node(*list, 1), "0x100200a/0");
    EXPECT_EQ(Properties(*list, 1),
              std::string("ECP Printer Port (LPT1) | ECP Printer Port | Ports | ") + ports_guid);
    EXPECT_EQ(Configs(*list, 1),
              "allocated 0x378-0x37f 0x778-0x77a; forced none; boot 0x378-0x37f 0x778-0x77a");
    // Tests single bits by name as well, so a failure tells which property of the status is wrong,
    // beyond the whole number compared above.
    for (std::size_t i = 0; i < 2; ++i) {
        auto node = list->node_status(i);
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->status & pd::DN_DISABLEABLE);
        EXPECT_FALSE(node->status & (pd::DN_NO_SHOW_IN_DM | pd::DN_HAS_PROBLEM));
        EXPECT_FALSE(list->class_has_no_display(i));
    }
}

TEST_F(PortDevices, TheProfilesPorts) {
    // An empty `lpt_configs` skips the configuration check, as for "no-parallel-port", whose only
    // device is the serial port.
    struct Case {
        const char* profile;
        std::vector<std::string> names;  // the friendly names, in order
        std::string lpt_configs;         // of the last device
    } cases[] = {
        {"no-parallel-port", {"Communications Port (COM1)"}, ""},
        {"lpt-unopenable",
         {"Communications Port (COM1)", "ECP Printer Port (LPT1)"},
         "allocated 0x378-0x37f 0x778-0x77a; forced none; boot 0x378-0x37f 0x778-0x77a"},
        {"lpt-at-3f8",
         {"Printer Port (LPT1)"},
         "allocated 0x3f8-0x3ff; forced none; boot 0x3f8-0x3ff"},
        {"single-core",
         {"Communications Port (COM1)", "ECP Printer Port (LPT1)"},
         "allocated 0x378-0x37f 0x778-0x77a; forced none; boot 0x378-0x37f 0x778-0x77a"},  // no
                                                                                           // [[port]]:
                                                                                           // the
                                                                                           // usual
                                                                                           // two
    };
    for (const auto& c : cases) {
        Boot(c.profile);
        auto list = Ports();
        // Must hold before `names.size() - 1` is used below as the index of the last device.
        ASSERT_EQ(list->count(), c.names.size()) << c.profile;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(list->property(i, pd::Property::FriendlyName).text, c.names[i]) << c.profile;
        if (!c.lpt_configs.empty()) {
            EXPECT_EQ(Configs(*list, c.names.size() - 1), c.lpt_configs) << c.profile;
        }
    }
}

TEST_F(PortDevices, StatusPropertiesAndConfigurationsAsTheProfileGivesThem) {
    // Five ports, each leaving out or overriding different keys. An omitted class name or GUID
    // falls back to "Ports" and the Ports GUID, but an omitted friendly name or description reads
    // as error 13. In the last block `property_error` wins over the friendly name given beside it.
    BootText(R"(
[[port]]
name = "LPT1"
description = "Printer Port"
io = [[0x378, 0x37F]]
forced_io = [[0x278, 0x27F]]
boot_io = [[0x3BC, 0x3BF]]
problem = 10

[[port]]
status = 0x40002000
no_display_class = true

[[port]]
class_name = ""
io = ["unreadable", [0x278, 0x27F]]
boot_io = []

[[port]]
class_name = ""
class_guid = ""
status_unreadable = true

[[port]]
friendly_name = "Lost Port"
description = "Lost"
property_error = { friendly_name = 1, class_guid = 31 }
problem = 29
status = 0x2400
)");
    // One row for each [[port]] block, in the same order. In the first, problem 10 turns the usual
    // status 0x100200a into 0x1002400: the low bits 0x00a go and 0x400 comes in. A status written
    // in the profile, such as 0x40002000, is reported unchanged.
    struct Case {
        const char* node;
        const char* properties;
        const char* configs;
        bool no_display;
    } cases[] = {
        {"0x1002400/10", "error 13 | Printer Port | Ports | {4D36E978-E325-11CE-BFC1-08002BE10318}",
         "allocated 0x378-0x37f; forced 0x278-0x27f; boot 0x3bc-0x3bf", false},
        {"0x40002000/0", "error 13 | error 13 | Ports | {4D36E978-E325-11CE-BFC1-08002BE10318}",
         "allocated none; forced none; boot none", true},
        {"0x100200a/0", "error 13 | error 13 | error 13 | {4D36E978-E325-11CE-BFC1-08002BE10318}",
         "allocated unreadable 0x278-0x27f; forced none; boot empty", false},
        {"unreadable", "error 13 | error 13 | error 13 | error 13",
         "allocated none; forced none; boot none", false},
        {"0x2400/29", "error 1 | Lost | Ports | error 31", "allocated none; forced none; boot none",
         false},
    };
    auto list = Ports();
    // Keeps the loop from indexing past either the list or the table.
    ASSERT_EQ(list->count(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Node(*list, i), cases[i].node) << i;
        EXPECT_EQ(Properties(*list, i), cases[i].properties) << i;
        EXPECT_EQ(Configs(*list, i), cases[i].configs) << i;
        EXPECT_EQ(list->class_has_no_display(i), cases[i].no_display) << i;
    }
    // An index past the end is answered like an unreadable device, and a property read there gives
    // an error instead of text.
    EXPECT_EQ(Node(*list, 99), "unreadable") << "past the last device";
    EXPECT_EQ(list->property(99, pd::Property::FriendlyName).error, pd::ERROR_INVALID_DATA);
}

TEST_F(PortDevices, TheListIsASnapshotOfTheClassAskedFor) {
    // Taken while the machine is on; the checks after the power-off rely on this list.
    auto list = Ports();
    ASSERT_TRUE(sim::power_off(machine_.dir()).ok);
    // Being off gives no list at all, unlike a class without devices, which gives a list of length
    // 0 further down.
    EXPECT_FALSE(pd::present_devices(pd::PortsClassGuid)) << "a machine that is off lists nothing";
    EXPECT_EQ(list->count(), 2u) << "a list taken before keeps its devices";
    EXPECT_EQ(list->property(1, pd::Property::DeviceDesc).text, "ECP Printer Port");
    // The queries below need a running machine, or they would return null for the wrong reason.
    ASSERT_TRUE(sim::power_on(machine_.dir()).ok);
    auto other = pd::present_devices("{4D36E96D-E325-11CE-BFC1-08002BE10318}");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->count(), 0u) << "another class";
    // The same GUID in lower case finds both ports, so the class is matched without regard to
    // case.
    auto lower = pd::present_devices("{4d36e978-e325-11ce-bfc1-08002be10318}");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->count(), 2u);
}

TEST_F(PortDevices, TheDeviceMapNamesEachParallelPort) {
    // Returns each value as "name=data". A missing key gives an empty vector, just as a key
    // without values would, so the test opens the key itself where the difference matters.
    auto values = [] {
        std::vector<std::string> out;
        auto key = reg::open_key(reg::Root::LocalMachine, "Hardware\\DeviceMap\\Parallel Ports");
        if (!key) return out;
        for (const auto& [name, value] : reg::enum_values(*key)) {
            EXPECT_EQ(value.type, reg::kSz);
            // The data is copied whole, closing zero included, so the expected strings must carry
            // that zero too.
            out.push_back(name + "=" + std::string(value.data.begin(), value.data.end()));
        }
        return out;
    };
    using namespace std::string_literals;
    // The `s` suffix is needed: built from a plain literal, the string would end at the first zero
    // and lose the one expected here.
    EXPECT_EQ(values(), std::vector<std::string>{"\\Device\\Parallel0=\\DosDevices\\LPT1\0"s});
    Boot("no-parallel-port");
    // The parent key opens on the next line, so it is the last part of the path that is missing,
    // not the whole device map.
    EXPECT_FALSE(reg::open_key(reg::Root::LocalMachine, "HARDWARE\\DEVICEMAP\\PARALLEL PORTS"));
    EXPECT_TRUE(reg::open_key(reg::Root::LocalMachine, "HARDWARE\\DEVICEMAP"));
    Boot("lpt-unopenable");
    EXPECT_EQ(values().size(), 1u) << "in the map, though it does not open";
    // Only parallel ports are numbered: COM1 comes first but uses up no number, so "lpt1" is
    // Parallel0 and LPT2 is Parallel1. The map also writes the lower-case name as LPT1.
    BootText("[[port]]\nname = \"COM1\"\n[[port]]\nname = \"lpt1\"\n[[port]]\nname = \"LPT2\"\n");
    EXPECT_EQ(values(), (std::vector<std::string>{"\\Device\\Parallel0=\\DosDevices\\LPT1\0"s,
                                                  "\\Device\\Parallel1=\\DosDevices\\LPT2\0"s}));
}

}  // namespace
