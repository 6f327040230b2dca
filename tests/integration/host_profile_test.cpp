// The profile a machine booted with --host is made from: its own processor identity with the
// host's count, topology, brand and TjMax, the host's zones and power source, over fixture trees;
// and what such a machine tells of why a busy processor was slowed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/machine_report.h"
#include "platform/sim/controls.h"
#include "sim/machine/host_source.h"
#include "support/host_tree.h"
#include "support/program.h"
#include "support/temp_machine.h"
#include "support/until.h"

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

namespace {

// A host-backed machine on a fixture tree, booted in a machine of the test's own.
struct HostMachine {
    explicit HostMachine(const HostTree& tree) : machine(false) {
        auto loaded = sim::parse_profile("[host]\nroot = \"" + tree.root().string() + "\"\n", "t");
        EXPECT_TRUE(loaded.profile) << loaded.error;
        if (!loaded.profile) return;
        loaded.profile->host.backed = true;
        auto booted = sim::boot(machine.dir(), *loaded.profile);
        EXPECT_TRUE(booted.ok) << booted.error;
    }
    // A workload that really runs, at half load, pinned to processor 0.
    std::unique_ptr<kelvo_test::Program> Busy() {
        auto workload = std::make_unique<kelvo_test::Program>(
            WORKLOAD_PATH, std::vector<std::string>{"KELVO_MACHINE=" + machine.dir().string()},
            std::vector<std::string>{"50", "0"});
        EXPECT_TRUE(workload->started());
        EXPECT_TRUE(kelvo_test::Until([] { return Load(0) > 0.05; })) << "it never got busy";
        return workload;
    }
    // As the programs ask: right after reading the processors.
    static platform::ThrottleReason Reason(std::uint32_t processor) {
        sim::processor_readings();
        return platform::machine_throttle_reason(processor);
    }
    static double Load(std::uint32_t processor) {
        auto readings = sim::processor_readings();
        return processor < readings.size() ? readings[processor].load : 0.0;
    }
    static double Temperature(std::uint32_t processor) {
        auto readings = sim::processor_readings();
        return processor < readings.size() ? readings[processor].temperature_c : 0.0;
    }
    kelvo_test::TempMachine machine;
};

// Each fixture with processor 0 busy: what the host shows moving (or already showing as the
// spell begins) names the slowing, with the die's temperature and the machine's clock then;
// nothing moving is "none"; a host that shows nothing that could tell answers "unknown".
TEST(HostSlowingReason, EachFixtureNamesWhatTheHostShows) {
    using Drive = std::function<void(HostTree&)>;
    const Drive nothing = [](HostTree&) {};
    struct Case {
        const char* name;
        void (*build)(HostTree&);
        Drive drive;
        bool while_busy;  // the driver moves once the processor is busy, else as it gets busy
        std::string reason;
        std::optional<double> temperature_c;  // with a time, where the reason names a slowing
        std::string other;                    // processor 1, which runs nothing
    } cases[] = {
        {"a throttle count moves", kelvo_test::notebook,
         [](HostTree& t) {
             t.set_hwmon_temp(1, 2, 97.0);  // Core 0
             t.throttle(0);
         },
         true, "Thermal Monitor", 97.0, "none"},
        {"a zone past its passive trip, its processor device cooling", kelvo_test::notebook,
         [](HostTree& t) {
             t.set_zone_temp(0, 91.0);
             t.set_cooling_state(0, 2);
         },
         true, "passive cooling", 51.0, "none"},
        {"the OS caps the frequency", kelvo_test::notebook,
         [](HostTree& t) { t.set_max_freq(0, 1200); }, true, "frequency cap", 51.0, "none"},
        {"a virtual machine shows nothing that could tell", kelvo_test::virtual_machine, nothing,
         true, "unknown", std::nullopt, "unknown"},
        {"nothing moves", kelvo_test::notebook, nothing, true, "none", std::nullopt, "none"},
        {"the thermal status register beside a cap",
         [](HostTree& t) {
             kelvo_test::msr_machine(t);
             t.cpufreq(0, 2000, 2000);
         },
         [](HostTree& t) {
             t.msr(0, 0x19C, 0x88000001);
             t.set_max_freq(0, 1000);
         },
         false, "Thermal Monitor", 60.0, "none"},
        {"passive cooling beside a cap", kelvo_test::notebook,
         [](HostTree& t) {
             t.set_max_freq(0, 1000);
             t.set_zone_temp(0, 95.0);
             t.set_cooling_state(1, 1);
         },
         false, "passive cooling", 51.0, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostTree tree;
        c.build(tree);
        HostMachine host(tree);
        if (!c.while_busy) c.drive(tree);
        auto workload = host.Busy();
        const double busy_s = platform::machine_clock_seconds().value_or(-1);
        if (c.while_busy) c.drive(tree);
        platform::ThrottleReason why;
        EXPECT_TRUE(kelvo_test::Until([&] { return (why = host.Reason(0)).reason == c.reason; }))
            << why.reason;
        EXPECT_EQ(why.temperature_c, c.temperature_c);
        EXPECT_EQ(why.model_s.has_value(), c.temperature_c.has_value());
        if (why.model_s) {
            EXPECT_LE(*why.model_s, platform::machine_clock_seconds().value_or(-1));
            if (c.while_busy)
                EXPECT_GE(*why.model_s, busy_s) << "it began once the processor was busy";
            else
                EXPECT_LE(*why.model_s, busy_s) << "it began with the spell";
        }
        EXPECT_EQ(host.Reason(1).reason, c.other);
    }
}

// The first slowing of a spell stays while others come, and after the processor idles; the
// next spell starts afresh.
TEST(HostSlowingReason, ASpellKeepsItsFirstSlowingUntilTheNextOne) {
    HostTree tree;
    kelvo_test::notebook(tree);
    HostMachine host(tree);
    auto workload = host.Busy();
    tree.set_max_freq(0, 1200);
    EXPECT_TRUE(kelvo_test::Until([&] { return host.Reason(0).reason == "frequency cap"; }));
    tree.set_zone_temp(0, 95.0);
    tree.set_cooling_state(0, 1);
    tree.set_hwmon_temp(1, 2, 70.0);
    ASSERT_TRUE(kelvo_test::Until([] { return HostMachine::Temperature(0) == 70.0; }))
        << "read since";
    auto why = host.Reason(0);
    EXPECT_EQ(why.reason, "frequency cap");
    EXPECT_EQ(why.temperature_c, 51.0) << "as the slowing began";

    workload.reset();  // ended: the processor idles
    EXPECT_TRUE(kelvo_test::Until([] { return HostMachine::Load(0) <= 0.05; }));
    EXPECT_EQ(host.Reason(0).reason, "frequency cap") << "the spell's record stays to be read";

    tree.set_max_freq(0, 2000);
    tree.set_cooling_state(0, 0);
    workload = host.Busy();
    EXPECT_EQ(host.Reason(0).reason, "none");
}

}  // namespace
