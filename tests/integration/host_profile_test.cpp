// The profile a machine booted with --host is made from: its own processor identity with the
// host's count, topology, brand and TjMax, the host's zones and power source, over fixture trees.
#include <gtest/gtest.h>

#include "sim/machine/host_source.h"
#include "support/host_tree.h"

namespace {

namespace sim = platform::sim;
using kelvo_test::HostTree;

sim::Profile HostProfile(const HostTree& tree) {
    auto loaded = sim::parse_profile("[host]\nroot = \"" + tree.root().string() + "\"\n", "t");
    EXPECT_TRUE(loaded.profile) << loaded.error;
    loaded.profile->host.backed = true;
    return sim::with_host(*loaded.profile);
}

TEST(HostProfile, TheIdentityKeepsTheProfilesAndTakesTheHostsCountsBrandAndTjMax) {
    struct Case {
        const char* name;
        void (*build)(HostTree&);
        std::uint32_t count, logical_per_package, cores_per_package;
        bool tjmax_85;
        std::string brand;
    } cases[] = {
        {"notebook", kelvo_test::notebook, 2, 2, 2, false, "Orvan Mobile 2000 @ 2.00GHz"},
        {"desktop", kelvo_test::desktop, 4, 4, 4, false, "Orvan Desk 4200"},
        {"registers", kelvo_test::msr_machine, 2, 2, 2, true, "Orvan Mobile 2000 @ 2.00GHz"},
        {"two threads a core",
         [](HostTree& t) {
             t.online("0-3");
             for (std::uint32_t c = 0; c < 4; ++c) t.cpu(c, c / 2);
             t.cpuinfo("Orvan Twin", {1000.0, 1000.0, 1000.0, 1000.0});
         },
         4, 4, 2, false, "Orvan Twin"},
        {"forty online",
         [](HostTree& t) {
             t.online("0-39");
             for (std::uint32_t c = 0; c < 40; ++c) t.cpu(c, c);
         },
         32, 32, 32, false, ""},
    };
    const sim::ProcessorProfile own;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostTree tree;
        c.build(tree);
        sim::Profile p = HostProfile(tree);
        EXPECT_EQ(p.processor.count, c.count);
        EXPECT_EQ(p.processor.logical_per_package, c.logical_per_package);
        EXPECT_EQ(p.processor.cores_per_package, c.cores_per_package);
        EXPECT_EQ(p.processor.tjmax_85, c.tjmax_85);
        EXPECT_EQ(p.processor.brand, c.brand.empty() ? own.brand : c.brand);
        EXPECT_EQ(p.processor.vendor, own.vendor);
        EXPECT_EQ(p.processor.family, own.family);
        EXPECT_EQ(p.processor.model, own.model);
        EXPECT_EQ(p.processor.stepping, own.stepping);
    }
}

TEST(HostProfile, ZonesAndThePowerSourceAreTheHosts) {
    HostTree notebook;
    kelvo_test::notebook(notebook);
    sim::Profile p = HostProfile(notebook);
    ASSERT_EQ(p.thermal_zones.size(), 2u);
    EXPECT_EQ(p.thermal_zones[0].name, "\\_TZ.TZ00");
    EXPECT_EQ(p.thermal_zones[0].passive_c, 90.0);
    EXPECT_EQ(p.thermal_zones[0].critical_c, 105.0);
    EXPECT_EQ(p.thermal_zones[0].active_c, std::vector<double>{70.0});
    EXPECT_EQ(p.thermal_zones[0].tc1, 0u);
    EXPECT_EQ(p.thermal_zones[0].tc2, 0u);
    EXPECT_EQ(p.thermal_zones[1].critical_c, 0.0) << "the package zone has no trips";
    EXPECT_TRUE(p.ac_power);
    EXPECT_TRUE(p.power.battery);
    EXPECT_EQ(p.power.battery_percent, 87u);

    HostTree registers;
    kelvo_test::msr_machine(registers);
    p = HostProfile(registers);
    EXPECT_FALSE(p.ac_power) << "mains offline";
    EXPECT_EQ(p.power.battery_percent, 40u);

    HostTree vm;
    kelvo_test::virtual_machine(vm);
    p = HostProfile(vm);
    EXPECT_TRUE(p.thermal_zones.empty());
    EXPECT_FALSE(p.power.battery);
    EXPECT_TRUE(p.ac_power) << "the profile's, where the host shows no supply";
}

}  // namespace
