#include "platform/sim/machine.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/machine_dirs.h"
#include "platform/registry.h"
#include "platform/sim/status.h"
#include "sim/profile/profile_ranges.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace reg = platform::registry;
namespace fs = std::filesystem;

// A TempMachine made without arguments is booted already, so no boot call appears here. The
// expected figures are those of the default profile and have to change along with it.
TEST(Machine, BootingMakesAPoweredMachineFromTheProfile) {
    kelvo_test::TempMachine m;
    EXPECT_TRUE(sim::is_booted(m.dir()));
    EXPECT_TRUE(sim::is_powered(m.dir()));
    auto s = sim::read_status(m.dir());
    EXPECT_EQ(s.profile.name, "default");
    EXPECT_TRUE(s.ac_power);
    // An ASSERT, because the loop below indexes processors 0 and 1 and a shorter vector would be
    // read past its end.
    ASSERT_EQ(s.processors.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.processors[i].vendor, "GenuineOrvan");
        EXPECT_EQ(s.processors[i].family, 6u);
        EXPECT_EQ(s.processors[i].model, 14u);
        EXPECT_EQ(s.processors[i].stepping, 8u);
        // The APIC id follows the index, 0 for the first processor and 1 for the second; the other
        // identity fields are the same for both.
        EXPECT_EQ(s.processors[i].apic_id, i);
    }
    EXPECT_EQ(s.profile.thermal_zones.size(), 2u);
    EXPECT_EQ(s.profile.os.major, 5u);
    EXPECT_EQ(s.profile.os.service_pack, "Service Pack 2");
    // drive_dir turns a drive letter into a host directory, so a Windows path can be checked with
    // std::filesystem. On a case-sensitive host the spelling of each part matters.
    EXPECT_TRUE(
        fs::is_directory(sim::drive_dir(m.dir(), 'C') / "WINDOWS" / "System32" / "DRIVERS"));
    EXPECT_TRUE(reg::open_key(reg::Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services"));
}

// Follows two kinds of state through one power cycle: a registry key, which has to survive, and
// the directory of named objects, which has to go.
TEST(Machine, OffAndOnAgainKeepsTheDiskButNotTheNamedObjects) {
    kelvo_test::TempMachine m;
    ASSERT_TRUE(reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    // Makes sure there is something to remove. Without it the check after power_off could pass
    // although nothing had been deleted.
    fs::create_directories(sim::objects_dir(m.dir()));
    ASSERT_TRUE(sim::power_off(m.dir()).ok);
    EXPECT_FALSE(sim::is_powered(m.dir()));
    EXPECT_FALSE(fs::exists(sim::objects_dir(m.dir())));
    // Reading the status of a machine that is off is allowed and gives an empty processor list.
    EXPECT_TRUE(sim::read_status(m.dir()).processors.empty());
    ASSERT_TRUE(sim::power_on(m.dir()).ok);
    EXPECT_TRUE(sim::is_powered(m.dir()));
    EXPECT_EQ(sim::read_status(m.dir()).profile.name, "default");
    EXPECT_TRUE(reg::open_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
}

// The counterpart of the power cycle above: boot on a machine that is still powered needs no
// power_off first, takes the new profile and starts with new hives, so the key is lost.
TEST(Machine, BootingAgainResetsTheHives) {
    kelvo_test::TempMachine m;
    ASSERT_TRUE(reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    auto profile = sim::load_profile("not-admin");
    // The profile is dereferenced in the next step, so a failed load has to end the test here,
    // with its error text.
    ASSERT_TRUE(profile.profile) << profile.error;
    ASSERT_TRUE(sim::boot(m.dir(), *profile.profile).ok);
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    auto s = sim::read_status(m.dir());
    EXPECT_EQ(s.profile.name, "not-admin");
    EXPECT_FALSE(s.profile.administrator);
}

// Passing false gives a machine that was never booted. power_on then has no earlier boot to return
// to and uses the default profile, with its two processors.
TEST(Machine, PoweringOnANewMachineBootsTheDefaultProfile) {
    kelvo_test::TempMachine m(false);
    EXPECT_FALSE(sim::is_booted(m.dir()));
    // Switching off a machine that was never booted is reported as a failure, not as a success
    // with nothing to do.
    EXPECT_FALSE(sim::power_off(m.dir()).ok);
    ASSERT_TRUE(sim::power_on(m.dir()).ok);
    EXPECT_EQ(sim::read_status(m.dir()).profile.name, "default");
    EXPECT_EQ(sim::read_status(m.dir()).processors.size(), 2u);
}

TEST(Machine, ADamagedStateFileIsAMachineThatIsOff) {
    kelvo_test::TempMachine m;
    // Leaves the state file in place but only 10 bytes long. is_powered has to answer false for
    // it, and power_on has to recover without anyone deleting the file first.
    fs::resize_file(sim::state_file(m.dir()), 10);
    EXPECT_FALSE(sim::is_powered(m.dir()));
    ASSERT_TRUE(sim::power_on(m.dir()).ok);
    EXPECT_TRUE(sim::is_powered(m.dir()));
}

TEST(Machine, TheEnvironmentIsReadAtTheFirstQuestionAndAgainAfterEachSelection) {
    kelvo_test::TempMachine first(false), second(false), chosen(false);
    sim::select_machine({});
    setenv("KELVO_MACHINE", first.dir().c_str(), 1);
    sim::select_machine({});
    std::uint64_t generation = platform::base::machine_generation();
    EXPECT_EQ(sim::machine_dir(), first.dir());
    // A program's environment does not change under it: read once, not at every question.
    setenv("KELVO_MACHINE", second.dir().c_str(), 1);
    EXPECT_EQ(sim::machine_dir(), first.dir());
    EXPECT_EQ(platform::base::machine_generation(), generation);
    // Each selection, clearing one included, is a move that reads it again.
    sim::select_machine(chosen.dir());
    EXPECT_EQ(sim::machine_dir(), chosen.dir());
    EXPECT_GT(platform::base::machine_generation(), generation);
    generation = platform::base::machine_generation();
    sim::select_machine({});
    EXPECT_EQ(sim::machine_dir(), second.dir());
    EXPECT_GT(platform::base::machine_generation(), generation);
    unsetenv("KELVO_MACHINE");
    sim::select_machine({});
    EXPECT_EQ(sim::machine_dir(), platform::base::default_machine_dir());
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
        {"[acpi]\npblk = \"cpu\"\n", "acpi.pblk must be \"processor\", \"ptc\" or \"none\""},
        {"[acpi]\nfadt_revision = 4\n", "acpi.fadt_revision must be 2 or 3"},
        {"[acpi]\noem_id = \"ORVANXY\"\n", "acpi.oem_id must be at most 6"},
        {"[acpi]\noem_table_id = \"K2000ABCD\"\n", "acpi.oem_table_id must be at most 8"},
        {"[acpi]\noem_id = \"A\\\\B\"\n", "no backslash"},
        {"[acpi]\nduty_width = 9\n", "acpi.duty_width must be 0 to 8, not 9"},
        {"[acpi]\nptc_bit_width = 256\n", "acpi.ptc_bit_width must be 0 to 255, not 256"},
        {"[acpi]\nfadt_file = 1\n", "acpi.fadt_file must be a string"},
        {"[acpi]\ndsdt = \"x\"\n", "acpi.unknown key \"dsdt\""},
        {"[chipset]\npci_device = 32\n", "chipset.pci_device must be 0 to 31, not 32"},
        {"[chipset]\npci_function = 8\n", "chipset.pci_function must be 0 to 7, not 8"},
        {"[[thermal_zone]]\nname = \"Z\"\nactive_c = [1,2,3,4,5,6,7,8,9,10,11]\n",
         "thermal_zone[0].active_c holds at most 10 trip points"},
        {"[[thermal_zone]]\nname = \"Z\"\nactive_c = [\"hot\"]\n",
         "thermal_zone[0].active_c must be a list of numbers"},
        {"[[thermal_zone]]\nname = \"Z\"\nfixed_size = 1\n",
         "thermal_zone[0].fixed_size must be true or false"},
        {"[[thermal_zone]]\nname = \"Z\"\nfans = 2\n", "thermal_zone[0].unknown key \"fans\""},
        {"[[thermal_zone]]\nname = \"\\\\_TZ.ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ\"\n",
         "thermal_zone[0].name must be at most 63 bytes"},
        {"[power.ac]\nforced_throttle = 101\n",
         "power.ac.forced_throttle must be 0 to 100 percent, not 101"},
        {"[power.dc]\ndynamic_throttle = 4\n", "power.dc.dynamic_throttle must be 0 to 3"},
        {"[power.dc]\nthrottle = 4\n", "power.dc.unknown key \"throttle\""},
        {"[power]\nac = 1\n", "[power.ac] must be a table"},
        {"[power]\nsleep_states = [1, 6]\n", "power.sleep_states[1] must be 1 to 5, not 6"},
        {"[power]\nsleep_states = 3\n", "power.sleep_states must be a list of S-states 1 to 5"},
        {"[power]\nsleep_states = [\"S3\"]\n",
         "power.sleep_states[0] must be a whole number, 1 to 5"},
        {"[fan]\nlevels_c_per_w = []\n", "fan.levels_c_per_w needs at least one level"},
        {"[fan]\nlevels_c_per_w = [1.4, 0]\n",
         "fan.levels_c_per_w[1] must be above 0, to 100 degrees Celsius per watt, not 0"},
        {"[fan]\nlevels_c_per_w = \"fast\"\n", "fan.levels_c_per_w must be a list of numbers"},
        {"[fan]\nvent_factor = 0.5\n", "fan.vent_factor must be 1 to 100"},
        {"[fan]\nspeed = 2\n", "fan.unknown key \"speed\""},
        {"[fan]\nzone = 1\n[[thermal_zone]]\nname = \"Z\"\n",
         "fan.zone must be one of the 1 thermal zones, counted from 0"},
        {"[thermal]\nsink_c_per_w = -1\n", "thermal.sink_c_per_w must be 0 to 100"},
        {"[[event]]\nambient_c = 40\n", "event[0].at_s is required"},
        {"[[event]]\nat_s = 5\n",
         "event[0].needs exactly one of ambient_c, fan, vent_factor and power"},
        {"[[event]]\nat_s = 5\nambient_c = 40\nfan = \"failed\"\n",
         "event[0].needs exactly one of"},
        {"[[event]]\nat_s = 5\nfan = \"slow\"\n", "event[0].fan must be \"failed\" or \"running\""},
        {"[[event]]\nat_s = -1\nambient_c = 40\n", "event[0].at_s must be 0 to 10000000 seconds"},
        {"[[event]]\nat_s = 1\nambient_c = 400\n", "event[0].ambient_c must be -40 to 85"},
        {"event = 3\n", "event must be a list of [[event]] tables"},
        {"[power]\ncooling_mode = \"cold\"\n",
         "power.cooling_mode must be \"active\" or \"passive\""},
        {"[power]\nprocessor_min_throttle = 0\n", "power.processor_min_throttle must be 1 to 100"},
        {"[power]\nbattery_percent = 101\n", "power.battery_percent must be 0 to 100"},
        {"[power]\nbattery_capacity_mwh = 10\n",
         "power.battery_capacity_mwh must be 1000 to 1000000"},
        {"[power]\nbattery = false\nsource = \"battery\"\n",
         "power.source = \"battery\" needs power.battery = true"},
        {"[power]\nbattery = 1\n", "power.battery must be true or false"},
        {"[os]\nproduct_type = 4\n", "os.product_type must be 1 to 3"},
        {"[os]\nproduct_type = 0\n", "os.product_type must be 1 to 3"},
        {"[os]\nsuite_mask = 0x10000\n", "os.suite_mask must be 0 to 0xFFFF, not 0x10000"},
        {"[os]\nservice_pack_minor = 65536\n",
         "os.service_pack_minor must be 0 to 0xFFFF, not 0x10000"},
        {"[os]\nproduct_options = \"WIN\\u00E9NT\"\n",
         "os.product_options must be at most 63 printable characters"},
        {"[os]\nproduct_options = \"WIN\\tNT\"\n",
         "os.product_options must not hold control characters"},
        {"[os]\nextended = \"yes\"\n", "os.extended must be true or false"},
        {"[os]\nversion_fails = 1\n", "os.version_fails must be true or false"},
        {"[os]\nedition = \"Home\"\n", "os.unknown key \"edition\""},
        {"port = 3\n", "port must be a list of [[port]] tables"},
        {"[[port]]\nio = [[0x378]]\n",
         "port[0].io must be a list of [base, end] pairs or \"unreadable\""},
        {"[[port]]\nboot_io = [[0x378, 0x377]]\n",
         "port[0].boot_io ranges must be 0 <= base <= end <= 0xFFFF"},
        {"[[port]]\nforced_io = [[0x378, 0x10000]]\n",
         "port[0].forced_io must be 0 to 0xFFFF, not 0x10000"},
        {"[[port]]\nio = [[1,1],[2,2],[3,3],[4,4],[5,5]]\n",
         "port[0].io holds at most 4 descriptors"},
        {"[[port]]\nproperty_error = { name = 1 }\n",
         "port[0].property_error.unknown key \"name\""},
        {"[[port]]\nproperty_error = 1\n", "port[0].property_error must be a table"},
        {"[[port]]\nname = \"LPT1LPT1LPT1LPT1\"\n", "port[0].name must be at most 15 characters"},
        {"[[port]]\nfriendly_name = \"\u4E00\"\n",
         "port[0].friendly_name must be text Windows-1252 can spell"},
        {"[[port]]\nopens = false\nopen_error = 0\n", "port[0].open_error must not be 0"},
        {"[[port]]\n[[port]]\n[[port]]\n[[port]]\n[[port]]\n[[port]]\n[[port]]\n[[port]]\n[[port]]\n",
         "at most 8 ports"},
        {"[power]\nsleep_states = [1, 2, 3, 4, 5, 5]\n",
         "power.sleep_states holds at most 5 S-states"},
        // Texts reach one-line reports and fixed fields: no line breaks, tabs, NULs or the like.
        {"[processor]\nbrand = \"Savrin\\nM\"\n",
         "processor.brand must not hold control characters"},
        {"description = \"a notebook\\u0000 and more\"\n",
         "description must not hold control characters"},
        {"[os]\nname = \"Windows\\tXP\"\n", "os.name must not hold control characters"},
        {"[os]\nservice_pack = \"Service Pack\\r2\"\n",
         "os.service_pack must not hold control characters"},
        {"[[thermal_zone]]\nname = \"\\\\_TZ.\\u007F\"\n",
         "thermal_zone[0].name must not hold control characters"},
        {"[[port]]\nfriendly_name = \"ECP\\u0085Port\"\n",
         "port[0].friendly_name must not hold control characters"},
        {"[acpi]\nfadt_file = \"fadt\\n.bin\"\n",
         "acpi.fadt_file must not hold control characters"},
        {"[[event]]\nat_s = 1\nfan = \"failed\\n\"\n",
         "event[0].fan must not hold control characters"},
        {"\"line\\nbreak\" = 1\n", "unknown key \"line?break\""},
    };
    for (const auto& c : cases) {
        auto loaded = sim::parse_profile(c.toml, "bad");
        EXPECT_FALSE(loaded.profile) << c.toml;
        EXPECT_NE(loaded.error.find(c.fault), std::string::npos) << loaded.error;
    }
}

// However long a list, it is refused by its bound, named with it, before its entries are read.
TEST(Profile, ListsLongerThanTheirBoundAreRefusedByName) {
    auto many = [](const std::string& entry) {
        std::string list = entry;
        for (int i = 1; i < 100000; ++i) list += ", " + entry;
        return list;
    };
    auto repeated = [](const std::string& table) {
        std::string text;
        for (int i = 0; i < 100000; ++i) text += table;
        return text;
    };
    struct Case {
        std::string toml;
        const char* fault;
    } cases[] = {
        {"[power]\nsleep_states = [" + many("3") + "]\n",
         "power.sleep_states holds at most 5 S-states"},
        {"[fan]\nlevels_c_per_w = [" + many("1.5") + "]\n",
         "fan.levels_c_per_w holds at most 10 levels"},
        {"[[thermal_zone]]\nname = \"Z\"\nactive_c = [" + many("50") + "]\n",
         "thermal_zone[0].active_c holds at most 10 trip points"},
        {"[[port]]\nio = [" + many("[1, 2]") + "]\n", "port[0].io holds at most 4 descriptors"},
        {repeated("[[event]]\nat_s = 1\nambient_c = 30\n"), "at most 32 events"},
        {repeated("[[thermal_zone]]\nname = \"Z\"\n"), "at most 11 thermal zones"},
        {repeated("[[port]]\n"), "at most 8 ports"},
    };
    for (const auto& c : cases) {
        auto loaded = sim::parse_profile(c.toml, "long");
        EXPECT_FALSE(loaded.profile) << c.fault;
        EXPECT_EQ(loaded.error, std::string("long: ") + c.fault);
    }
    EXPECT_TRUE(sim::parse_profile("[power]\nsleep_states = [1, 2, 3, 4, 5]\n", "five").profile);
}

// The first text sets nothing but the processor count, so the other values checked on it are
// defaults.
TEST(Profile, MissingKeysTakeTheirDefaults) {
    auto loaded = sim::parse_profile("[processor]\ncount = 1\n", "single");
    ASSERT_TRUE(loaded.profile) << loaded.error;
    EXPECT_EQ(loaded.profile->processor.count, 1u);
    EXPECT_EQ(loaded.profile->processor.vendor, "GenuineOrvan");
    EXPECT_TRUE(loaded.profile->administrator);
    EXPECT_TRUE(loaded.profile->ac_power);
    const auto& acpi = loaded.profile->acpi;
    EXPECT_EQ(acpi.pblk, sim::BlockSource::Processor);
    EXPECT_EQ(acpi.fadt_revision, 3u);
    EXPECT_FALSE(acpi.duty_offset) << "the chipset's own field";
    EXPECT_FALSE(acpi.duty_width);
    EXPECT_EQ(acpi.oem_id, "ORVAN");
    EXPECT_EQ(acpi.oem_table_id, "K2000");
    EXPECT_EQ(loaded.profile->chipset.pci_device, 31u);
    EXPECT_EQ(loaded.profile->chipset.pci_function, 0u);
    EXPECT_EQ(loaded.profile->ports.size(), 2u) << "a serial and a parallel port";
    EXPECT_TRUE(loaded.profile->thermal_zones.empty());
    // An empty port list is not the same as no port key: the text above had no key and got two
    // ports, this one gets none. The key stands before the [[thermal_zone]] header because TOML
    // would otherwise make it part of that zone.
    auto none = sim::parse_profile("port = []\n[[thermal_zone]]\nname = \"Z\"\n", "bare");
    ASSERT_TRUE(none.profile) << none.error;
    EXPECT_TRUE(none.profile->ports.empty()) << "port = [] for a machine without ports";
    // at() throws when the zone is missing, which fails the test instead of reading past the end.
    const auto& zone = none.profile->thermal_zones.at(0);
    EXPECT_EQ(zone.tc1, 2u);
    EXPECT_EQ(zone.tc2, 5u);
    EXPECT_EQ(zone.sampling_period, 50u);
    EXPECT_FALSE(zone.processors) << "all the machine's processors";
    EXPECT_FALSE(zone.fixed_size) << "by the zone's place";
    EXPECT_TRUE(zone.active_c.empty());
}

// A profile written whole reads back as the same machine: every field the template writes comes
// back with the value it had, defaults the reader fills in included, for every shipped profile.
TEST(Profile, EveryShippedProfileWrittenWholeReadsBackAsTheSameMachine) {
    std::size_t written = 0;
    for (const auto& entry : fs::directory_iterator(sim::profile_dirs().front())) {
        if (entry.path().extension() != ".toml") continue;
        auto loaded = sim::load_profile(entry.path().stem().string());
        ASSERT_TRUE(loaded.profile) << loaded.error;
        std::string whole = sim::profile_template(*loaded.profile);
        auto again = sim::parse_profile(whole, loaded.profile->name);
        ASSERT_TRUE(again.profile) << entry.path() << ": " << again.error << "\n" << whole;
        EXPECT_EQ(sim::profile_template(*again.profile), whole) << entry.path();
        ++written;
    }
    EXPECT_GE(written, 20u);
}

// The template shows every number a profile may hold: each key of the table of ranges is
// written, set or (where its default depends on the machine) shown in a comment.
TEST(Profile, TheTemplateWritesEveryKeyThatHasARange) {
    auto loaded = sim::load_profile("default");
    ASSERT_TRUE(loaded.profile) << loaded.error;
    auto with_event =
        sim::parse_profile(loaded.profile->source +
                               "\n[[event]]\nat_s = 120\nfan = \"failed\"\n[[event]]\n"
                               "at_s = 300\nambient_c = 40.0\n[[event]]\nat_s = 400\n"
                               "vent_factor = 2.0\n",
                           "default");
    ASSERT_TRUE(with_event.profile) << with_event.error;
    std::string whole = sim::profile_template(*with_event.profile);
    for (const auto& range : sim::profile_ranges()) {
        std::string key(range.key);
        std::string name = key.substr(key.rfind('.') + 1);
        bool shown = whole.find("\n" + name + " = ") != std::string::npos ||
                     whole.find("\n# " + name + " = ") != std::string::npos ||
                     whole.find("{ " + name + " = ") != std::string::npos ||
                     whole.find(", " + name + " = ") != std::string::npos;
        EXPECT_TRUE(shown) << key;
    }
    EXPECT_NE(
        whole.find("[[event]]\nat_s = 120.0   # model seconds after power-on\nfan = \"failed\"\n"),
        std::string::npos)
        << whole;
}

// The profile's manual page, as its text reads once roff's escapes are taken away.
std::string ProfilePage() {
    std::ifstream in(fs::path(README_PATH).parent_path() / "docs" / "kelvo-profile.5");
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto [roff, plain] :
         {std::pair{"\\-", "-"}, std::pair{"\\(aq", "'"}, std::pair{"\\(de", "\u00B0"},
          std::pair{"\\(mu", "x"}, std::pair{"\\e", "\\"}})
        for (std::size_t at; (at = page.find(roff)) != std::string::npos;)
            page.replace(at, std::string(roff).size(), plain);
    return page;
}

// What the page says of `key`: its paragraph, from ".B key" to the next request of a list.
std::string PageEntry(const std::string& page, const std::string& key) {
    auto at = page.find(".B " + key + "\n");
    if (at == std::string::npos) return {};
    auto end = page.find("\n.", at + 3);
    return page.substr(at, end == std::string::npos ? end : end - at);
}

// kelvo-profile(5) cannot drift from the reader: each key with a range gives that range in the
// reader's words, each key of the default notebook its value as the template writes it, and
// the worked example is a profile the reader takes.
TEST(Profile, TheManualPageGivesEveryKeysRangeAndDefault) {
    std::string page = ProfilePage();
    ASSERT_NE(page.find(".TH KELVO-PROFILE 5"), std::string::npos);
    for (const auto& range : sim::profile_ranges()) {
        std::string entry = PageEntry(page, std::string(range.key));
        EXPECT_NE(entry.find("; " + sim::range_words(range) + "."), std::string::npos)
            << range.key << ": " << entry;
    }
    auto loaded = sim::load_profile("default");
    ASSERT_TRUE(loaded.profile) << loaded.error;
    std::istringstream whole(sim::profile_template(*loaded.profile));
    std::string section;
    std::size_t checked = 0;
    for (std::string line; std::getline(whole, line);) {
        if (line.starts_with("[")) {
            section = line.substr(line.find_first_not_of('['));
            section = section.substr(0, section.find(']'));
            continue;
        }
        auto eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        if (section == "thermal_zone" || section == "port" || section == "event") continue;
        std::string key = (section.empty() ? "" : section + ".") + line.substr(0, eq);
        std::string value = line.substr(eq + 3, line.find("   # ") - eq - 3);
        std::string entry = PageEntry(page, key);
        EXPECT_NE(entry.find("\ndefault " + value), std::string::npos) << key << ": " << entry;
        ++checked;
    }
    EXPECT_GT(checked, 70u);
    for (const char* key : {"thermal_zone.name", "thermal_zone.fixed_size", "port.name",
                            "port.opens", "event.at_s", "event.fan", "event.power"})
        EXPECT_NE(PageEntry(page, key), "") << key;

    auto start = page.find(".EX\n"), end = page.find(".EE\n");
    ASSERT_LT(start, end);
    auto example = sim::parse_profile(page.substr(start + 4, end - start - 4), "notebook14");
    ASSERT_TRUE(example.profile) << example.error;
    EXPECT_EQ(example.profile->thermal.r_c_per_w, 0.8);
    EXPECT_EQ(example.profile->thermal.fan.levels_c_per_w, (std::vector<double>{1.2, 1.6}));
    ASSERT_EQ(example.profile->thermal_zones.size(), 1u);
    EXPECT_EQ(example.profile->thermal_zones[0].name, "\\_TZ.THRM");
    EXPECT_EQ(example.profile->events.size(), 1u);
}

// Boots one machine again and again, which relies on boot accepting a machine that is already
// powered.
TEST(Profile, EveryShippedProfileBoots) {
    kelvo_test::TempMachine m(false);
    std::vector<std::string> booted;
    for (const auto& entry : fs::directory_iterator(sim::profile_dirs().front())) {
        if (entry.path().extension() != ".toml") continue;
        // Loads by bare name rather than by path, so the lookup by name is tested for each file as
        // well.
        auto loaded = sim::load_profile(entry.path().stem().string());
        ASSERT_TRUE(loaded.profile) << loaded.error;
        // The parser accepts a profile without a description, as the test above shows, so this
        // rule for the shipped ones is kept only here.
        EXPECT_FALSE(loaded.profile->description.empty()) << entry.path();
        auto result = sim::boot(m.dir(), *loaded.profile);
        EXPECT_TRUE(result.ok) << entry.path() << ": " << result.error;
        booted.push_back(entry.path().stem().string());
    }
    // Guards against a directory that is empty or has lost a profile, where the loop above would
    // pass. A further profile needs no entry here, but a renamed or removed one fails.
    for (const char* name : {"default",
                             "acpi-ptc",
                             "acpi-no-pblk",
                             "acpi-no-duty",
                             "chipset-duty2",
                             "no-chipset-modulation",
                             "zones-none",
                             "zones-one",
                             "zones-eleven",
                             "no-parallel-port",
                             "lpt-unopenable",
                             "lpt-at-3f8",
                             "xp-home",
                             "win2000-pro",
                             "win2000-server-sp4",
                             "server-2003",
                             "nt6-workstation",
                             "nt4",
                             "win98",
                             "no-extended-2000"})
        EXPECT_NE(std::find(booted.begin(), booted.end(), name), booted.end()) << name;
}

TEST(Profile, UnknownNamesAndFilesAreReported) {
    EXPECT_NE(sim::load_profile("no-such-profile").error.find("no profile named"),
              std::string::npos);
    EXPECT_NE(sim::load_profile("/nonexistent/x.toml").error.find("cannot be read"),
              std::string::npos);
    EXPECT_EQ(sim::load_profile("/dev/zero").error, "/dev/zero: is not a regular file");
}

}  // namespace
