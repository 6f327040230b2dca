#include "platform/sim/machine.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/sim/status.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace reg = platform::registry;
namespace fs = std::filesystem;

TEST(Machine, BootingMakesAPoweredMachineFromTheProfile) {
    kelvo_test::TempMachine m;
    EXPECT_TRUE(sim::is_booted(m.dir()));
    EXPECT_TRUE(sim::is_powered(m.dir()));
    auto s = sim::read_status(m.dir());
    EXPECT_EQ(s.profile.name, "default");
    EXPECT_TRUE(s.ac_power);
    ASSERT_EQ(s.processors.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.processors[i].vendor, "GenuineOrvan");
        EXPECT_EQ(s.processors[i].family, 6u);
        EXPECT_EQ(s.processors[i].model, 14u);
        EXPECT_EQ(s.processors[i].stepping, 8u);
        EXPECT_EQ(s.processors[i].apic_id, i);
    }
    EXPECT_EQ(s.profile.thermal_zones.size(), 2u);
    EXPECT_EQ(s.profile.os.major, 5u);
    EXPECT_EQ(s.profile.os.service_pack, "Service Pack 2");
    EXPECT_TRUE(fs::is_directory(sim::drive_dir(m.dir(), 'C') / "WINDOWS" / "System32" / "DRIVERS"));
    EXPECT_TRUE(reg::open_key(reg::Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services"));
}

TEST(Machine, OffAndOnAgainKeepsTheDiskButNotTheNamedObjects) {
    kelvo_test::TempMachine m;
    ASSERT_TRUE(reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    fs::create_directories(sim::objects_dir(m.dir()));
    ASSERT_TRUE(sim::power_off(m.dir()).ok);
    EXPECT_FALSE(sim::is_powered(m.dir()));
    EXPECT_FALSE(fs::exists(sim::objects_dir(m.dir())));
    EXPECT_TRUE(sim::read_status(m.dir()).processors.empty());
    ASSERT_TRUE(sim::power_on(m.dir()).ok);
    EXPECT_TRUE(sim::is_powered(m.dir()));
    EXPECT_EQ(sim::read_status(m.dir()).profile.name, "default");
    EXPECT_TRUE(reg::open_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
}

TEST(Machine, BootingAgainResetsTheHives) {
    kelvo_test::TempMachine m;
    ASSERT_TRUE(reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    auto profile = sim::load_profile("not-admin");
    ASSERT_TRUE(profile.profile) << profile.error;
    ASSERT_TRUE(sim::boot(m.dir(), *profile.profile).ok);
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    auto s = sim::read_status(m.dir());
    EXPECT_EQ(s.profile.name, "not-admin");
    EXPECT_FALSE(s.profile.administrator);
}

TEST(Machine, PoweringOnANewMachineBootsTheDefaultProfile) {
    kelvo_test::TempMachine m(false);
    EXPECT_FALSE(sim::is_booted(m.dir()));
    EXPECT_FALSE(sim::power_off(m.dir()).ok);
    ASSERT_TRUE(sim::power_on(m.dir()).ok);
    EXPECT_EQ(sim::read_status(m.dir()).profile.name, "default");
    EXPECT_EQ(sim::read_status(m.dir()).processors.size(), 2u);
}

TEST(Machine, ADamagedStateFileIsAMachineThatIsOff) {
    kelvo_test::TempMachine m;
    fs::resize_file(sim::state_file(m.dir()), 10);
    EXPECT_FALSE(sim::is_powered(m.dir()));
    ASSERT_TRUE(sim::power_on(m.dir()).ok);
    EXPECT_TRUE(sim::is_powered(m.dir()));
}

TEST(Profile, BadProfilesAreRefusedWithTheirFault) {
    struct Case {
        const char* toml;
        const char* fault;
    } cases[] = {
        {"[processor]\nfamly = 6\n", "unknown key \"famly\""},
        {"[processor]\ncount = 0\n", "processor.count must be 1 to 32"},
        {"[processor]\ncount = 33\n", "processor.count must be 1 to 32"},
        {"[processor]\nfamily = \"six\"\n", "processor.family must be a whole number"},
        {"[processor]\nvendor = \"Orvan\"\n", "processor.vendor must be 12 characters"},
        {"[power]\nsource = \"solar\"\n", "power.source"},
        {"[user]\nadministrator = 1\n", "user.administrator must be true or false"},
        {"processor = 3\n", "[processor] must be a table"},
        {"[[thermal_zone]]\nambient_c = 20\n", "thermal_zone[0].name is required"},
        {"[os\nname = 1\n", "bad:1:"},
        {"speed = 5\n", "unknown key \"speed\""},
    };
    for (const auto& c : cases) {
        auto loaded = sim::parse_profile(c.toml, "bad");
        EXPECT_FALSE(loaded.profile) << c.toml;
        EXPECT_NE(loaded.error.find(c.fault), std::string::npos) << loaded.error;
    }
}

TEST(Profile, MissingKeysTakeTheirDefaults) {
    auto loaded = sim::parse_profile("[processor]\ncount = 1\n", "single");
    ASSERT_TRUE(loaded.profile) << loaded.error;
    EXPECT_EQ(loaded.profile->processor.count, 1u);
    EXPECT_EQ(loaded.profile->processor.vendor, "GenuineOrvan");
    EXPECT_TRUE(loaded.profile->administrator);
    EXPECT_TRUE(loaded.profile->ac_power);
}

TEST(Profile, UnknownNamesAndFilesAreReported) {
    EXPECT_NE(sim::load_profile("no-such-profile").error.find("no profile named"), std::string::npos);
    EXPECT_NE(sim::load_profile("/nonexistent/x.toml").error.find("cannot be read"), std::string::npos);
}

}  // namespace
