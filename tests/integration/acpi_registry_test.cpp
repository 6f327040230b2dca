// The firmware's tables in a booted machine's registry, where the OS keeps its copies, and the
// table files a profile may bring instead.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "platform/sim/status.h"
#include "sim/acpi/acpi_tables.h"
#include "sim/state/le_words.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace reg = platform::registry;
namespace fs = std::filesystem;
using Bytes = reg::Bytes;

// Boots machines from profiles and reads back what the boot put in the registry. Boot takes TOML
// text, File makes a table file that the text may name and keeps its bytes in written_, and Stored
// fetches a table for comparison.
class AcpiRegistry : public kelvo_test::MachineTest {
protected:
    ~AcpiRegistry() override {
        // With an error_code, remove_all does not throw on a file system error; an exception
        // leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(files_, ec);
    }
    sim::Result Boot(const std::string& toml) {
        auto loaded = sim::parse_profile(toml, "acpi");
        EXPECT_TRUE(loaded.profile) << loaded.error;
        if (!loaded.profile) return {};
        // Parsed text has no folder of its own, so relative table names are made to resolve where
        // File writes.
        loaded.profile->dir = files_;
        return sim::boot(machine_.dir(), *loaded.profile);
    }
    // The key names below HARDWARE\ACPI\<table>, one per level, and the table at the bottom.
    std::pair<std::vector<std::string>, std::optional<reg::Value>> Stored(
        const std::string& table) {
        std::vector<std::string> levels;
        auto key = reg::open_key(reg::Root::LocalMachine, "HARDWARE\\ACPI\\" + table);
        if (!key) return {};
        // Goes down through subkey 0 until a key has none, so the number of levels is found and
        // not assumed.
        while (auto name = reg::enum_subkey(*key, 0)) {
            EXPECT_FALSE(reg::enum_subkey(*key, 1)) << "one subkey at each level";
            levels.push_back(*name);
            key = reg::open_key(reg::Root::LocalMachine, key->path() + "\\" + *name);
        }
        return {levels, reg::query_value(*key, "00000000")};
    }
    // A table file in the profile's folder: a header naming it, then `size` bytes in all.
    void File(const std::string& name, std::size_t size,
              const std::string& ids = "DUMPEDTABLE0001") {
        Bytes b(size);
        // Neighbouring bytes differ and the pattern repeats after 256, e.g. byte 37 holds 259 -
        // 256 = 3, so a shifted or shortened copy does not compare equal.
        for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7);
        // The strings start at offset 10 of the header: six characters, then eight, with the
        // revision following at 24. The default has 15 characters, so its last one lands on byte
        // 24 and is overwritten by put32. The size must be at least 10 plus the length of ids.
        std::copy(ids.begin(), ids.end(), b.begin() + 10);
        if (size >= 28) sim::put32(b, 24, 0x20070301);
        fs::create_directories((files_ / name).parent_path());
        std::ofstream(files_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        written_[name] = b;
    }

    fs::path files_ = kelvo_test::make_temp_dir("kelvo-tables");
    std::map<std::string, Bytes> written_;
};

TEST_F(AcpiRegistry, EachBlockSourceIsStoredUnderTheHeadersStrings) {
    struct Case {
        const char* toml;
        sim::BlockSource source;
        // The block is expected 0x10 above pm_base: 0x400 gives 0x410 in the second case. It is 0
        // where the source is none.
        std::uint32_t block;
    } cases[] = {
        {"[acpi]\npblk = \"processor\"\n", sim::BlockSource::Processor, 0x1010},
        {"[acpi]\npblk = \"ptc\"\n[chipset]\npm_base = 0x400\n", sim::BlockSource::Ptc, 0x410},
        {"[acpi]\npblk = \"none\"\n", sim::BlockSource::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toml);
        ASSERT_TRUE(Boot(c.toml).ok);
        // The expected tables come from the builders run directly on the same profile, so this
        // checks that the boot stores their output unchanged, not that the contents are right.
        auto profile = sim::parse_profile(c.toml, "acpi").profile.value();
        for (const auto& [name, built] :
             {std::pair{"FADT", sim::build_fadt(profile)}, {"DSDT", sim::build_dsdt(profile)}}) {
            auto [levels, value] = Stored(name);
            EXPECT_EQ(levels, (std::vector<std::string>{"ORVAN_", "K2000___", "00000001"})) << name;
            ASSERT_TRUE(value) << name;
            EXPECT_EQ(value->type, reg::kBinary);
            EXPECT_EQ(value->data, built) << name;
        }
        auto dsdt = sim::read_status(machine_.dir()).acpi.dsdt;
        ASSERT_TRUE(dsdt);
        EXPECT_EQ(dsdt->block_from, c.source);
        EXPECT_EQ(dsdt->processor_block, c.block);
    }
}

TEST_F(AcpiRegistry, TableFilesReplaceTheBuiltTablesWhateverTheirLength) {
    // 268 bytes is 12 past 256, and the 36 below is exactly a bare header, the smallest size
    // accepted.
    File("fadt.dat", 268, "OEMXYZLONGNAME");
    File("tables/dsdt.dat", 36, "AB    DSDT0001");
    ASSERT_TRUE(Boot("[acpi]\nfadt_file = \"fadt.dat\"\ndsdt_file = \"" +
                     (files_ / "tables/dsdt.dat").string() + "\"\n")
                    .ok);
    auto [fadt_levels, fadt] = Stored("FADT");
    // The 14 characters split into six and eight, and the revision 0x20070301 becomes eight hex
    // digits.
    EXPECT_EQ(fadt_levels, (std::vector<std::string>{"OEMXYZ", "LONGNAME", "20070301"}));
    ASSERT_TRUE(fadt);
    EXPECT_EQ(fadt->data, written_["fadt.dat"]) << "longer than 256 bytes and stored whole";
    auto [dsdt_levels, dsdt] = Stored("DSDT");
    // The spaces that pad AB to six characters become underscores in the key name.
    EXPECT_EQ(dsdt_levels, (std::vector<std::string>{"AB____", "DSDT0001", "20070301"}));
    ASSERT_TRUE(dsdt);
    EXPECT_EQ(dsdt->data, written_["tables/dsdt.dat"]);

    // The files were read when the machine booted; powering it on again needs them no more.
    fs::remove_all(files_);
    ASSERT_TRUE(sim::power_off(machine_.dir()).ok);
    ASSERT_TRUE(sim::power_on(machine_.dir()).ok);
    EXPECT_EQ(Stored("FADT").second->data.size(), 268u);
}

TEST_F(AcpiRegistry, AFileThatCannotBeATableFailsTheBootAndLeavesTheMachine) {
    File("short.dat", 35);
    File("huge.dat", 36);
    fs::resize_file(files_ / "huge.dat", (1u << 20) + 1);
    struct Case {
        const char* toml;
        const char* error;
    } cases[] = {
        {"[acpi]\nfadt_file = \"missing.dat\"\n", "acpi.fadt_file: "},
        {"[acpi]\ndsdt_file = \"short.dat\"\n", "holds 35 bytes, less than a table header (36)"},
        // Refused unread: a device would otherwise be read until the memory runs out.
        {"[acpi]\nfadt_file = \"/dev/zero\"\n", "acpi.fadt_file: /dev/zero is not a regular file"},
        {"[acpi]\ndsdt_file = \"huge.dat\"\n", "huge.dat is larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        auto result = Boot(c.toml);
        EXPECT_FALSE(result.ok) << c.toml;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_EQ(sim::read_status(machine_.dir()).profile.name, "default")
            << "the machine as it was";
        EXPECT_TRUE(sim::is_powered(machine_.dir()));
    }
    auto missing = Boot("[acpi]\nfadt_file = \"missing.dat\"\n");
    EXPECT_NE(missing.error.find((files_ / "missing.dat").string() + " cannot be read"),
              std::string::npos)
        << missing.error;
}

TEST_F(AcpiRegistry, RelativeFilesResolveAgainstTheProfilesFolder) {
    File("fadt.dat", 244);
    const fs::path profile = files_ / "dumped.toml";
    std::ofstream(profile) << "[acpi]\nfadt_file = \"fadt.dat\"\n";
    auto loaded = sim::load_profile(profile.string());
    ASSERT_TRUE(loaded.profile) << loaded.error;
    EXPECT_EQ(loaded.profile->dir, files_);
    EXPECT_EQ(sim::profile_file_path(*loaded.profile, "fadt.dat"), files_ / "fadt.dat");
    EXPECT_EQ(sim::profile_file_path(*loaded.profile, "/abs/x.dat"), fs::path("/abs/x.dat"));
    ASSERT_TRUE(sim::boot(machine_.dir(), *loaded.profile).ok);
    EXPECT_EQ(Stored("FADT").second->data, written_["fadt.dat"]);

    // This profile comes from text and its dir is left alone, so a relative name resolves against
    // the current directory.
    auto text = sim::parse_profile("", "text");
    ASSERT_TRUE(text.profile);
    EXPECT_EQ(sim::profile_file_path(*text.profile, "x.dat"), fs::current_path() / "x.dat");
}

}  // namespace
