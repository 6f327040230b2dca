// The OS version records of each shipped OS profile: the plain record, the extended one where the
// OS gives it, the product options setup left in the registry, and a version that cannot be read.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/os.h"
#include "platform/registry.h"
#include "support/temp_machine.h"

namespace {

namespace os = platform::os;
namespace reg = platform::registry;

// Reads the registry value back raw instead of through the version calls, so a test can check the
// two separately. A missing key, a missing value, another type and text without its closing zero
// all come back as nullopt, so a caller can't tell them apart.
std::optional<std::string> ProductType() {
    auto key = reg::open_key(reg::Root::LocalMachine,
                             "SYSTEM\\CurrentControlSet\\Control\\ProductOptions");
    if (!key) return std::nullopt;
    auto value = reg::query_value(*key, "ProductType");
    // The emptiness test has to come before `back()`, which is undefined on an empty container.
    if (!value || value->type != reg::kSz || value->data.empty() || value->data.back() != 0)
        return std::nullopt;
    // Only the one closing zero is dropped; letter case and the rest of the text stay as stored.
    return std::string(value->data.begin(), value->data.end() - 1);
}

// The extended fields a profile should report. They come or go as a group, so `Case` holds them in
// one optional.
struct Extended {
    std::uint16_t sp_major, sp_minor, suite;
    std::uint8_t type;
};

// One expected machine. An empty `product_type` means `ProductType()` must find no readable value,
// as for win98.
struct Case {
    const char* profile;
    std::uint32_t major, minor, build, platform;
    const char* service_pack;
    std::optional<Extended> extended;
    std::optional<std::string> product_type;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of `Case`.
// Failures then show the profile instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.profile;
}

class OsVersions : public ::testing::TestWithParam<Case> {
protected:
    kelvo_test::TempMachine machine_;
};

TEST_P(OsVersions, TheRecordsAndTheProductOptionsAreTheProfiles) {
    const Case& c = GetParam();
    machine_.boot(c.profile);
    auto v = os::version_info();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->build, c.build);
    EXPECT_EQ(v->platform_id, c.platform);
    EXPECT_EQ(v->service_pack, c.service_pack);
    // Fatal on a mismatch, so the block below may dereference `v->extended` once `c.extended` is
    // set.
    ASSERT_EQ(v->extended.has_value(), c.extended.has_value());
    if (c.extended) {
        EXPECT_EQ(v->extended->service_pack_major, c.extended->sp_major);
        EXPECT_EQ(v->extended->service_pack_minor, c.extended->sp_minor);
        EXPECT_EQ(v->extended->suite_mask, c.extended->suite);
        EXPECT_EQ(v->extended->product_type, c.extended->type);
    }
    // Compares two optionals: nullopt on both sides passes, nullopt against any text fails.
    EXPECT_EQ(ProductType(), c.product_type);
    // The plain record is the same without the extension.
    auto plain = os::version();
    EXPECT_FALSE(plain.extended);
    EXPECT_EQ(plain.build, v->build);
    EXPECT_EQ(plain.service_pack, v->service_pack);
}

// In the win98 row 0x040A08AE splits into 0x04 for major 4, 0x0A for minor 10, and the low word
// 0x08AE, which is 2222.
INSTANTIATE_TEST_SUITE_P(
    Profiles, OsVersions,
    ::testing::Values(
        Case{"default", 5, 1, 2600, 2, "Service Pack 2", Extended{2, 0, 0x0100, 1}, "WINNT"},
        Case{"xp-home", 5, 1, 2600, 2, "Service Pack 2", Extended{2, 0, 0x0300, 1}, "WINNT"},
        Case{"win2000-pro", 5, 0, 2195, 2, "Service Pack 4", Extended{4, 0, 0x0000, 1}, "WINNT"},
        Case{"win2000-server-sp4", 5, 0, 2195, 2, "Service Pack 4", Extended{4, 0, 0x0002, 3},
             "SERVERNT"},
        Case{"server-2003", 5, 2, 3790, 2, "Service Pack 1", Extended{1, 0, 0x0000, 3}, "SERVERNT"},
        Case{"nt6-workstation", 6, 0, 6000, 2, "", Extended{0, 0, 0x0100, 1}, "WINNT"},
        Case{"nt4", 4, 0, 1381, 2, "Service Pack 6", std::nullopt, "WINNT"},
        Case{"no-extended-2000", 5, 0, 2195, 2, "Service Pack 4", std::nullopt, "LANMANNT"},
        // The 9x family keeps major and minor in the build number's high word.
        Case{"win98", 4, 10, 0x040A08AE, 1, " A ", std::nullopt, std::nullopt}),
    [](const auto& info) {
        // gtest allows no dashes in a test name, so "win2000-server-sp4" becomes
        // "win2000serversp4". Profiles must still differ once their dashes are gone.
        std::string name = info.param.profile;
        std::erase(name, '-');
        return name;
    });

TEST(OsVersion, AProfileGivesTheExtendedFieldsAndTheProductOptions) {
    kelvo_test::TempMachine m;
    m.boot_text(
        "[os]\nproduct_type = 2\nsuite_mask = 0x0082\nservice_pack_major = 3\nservice_pack_minor = 1\n"
        "product_options = \"LanmanNT\"\n");
    auto v = os::version_info();
    // Both levels are checked, as the lines below dereference the record and its extension.
    ASSERT_TRUE(v && v->extended);
    EXPECT_EQ(v->extended->product_type, 2) << "a domain controller";
    EXPECT_EQ(v->extended->suite_mask, 0x0082);
    EXPECT_EQ(v->extended->service_pack_major, 3);
    EXPECT_EQ(v->extended->service_pack_minor, 1);
    // Mixed case must survive: the same word appears as "LANMANNT" in the table above.
    EXPECT_EQ(ProductType(), "LanmanNT") << "as given";
}

TEST(OsVersion, AVersionThatCannotBeReadGivesNoRecordAndAnEmptyPlainOne) {
    kelvo_test::TempMachine m;
    m.boot_text("[os]\nversion_fails = true\n");
    // The same failure shows in two ways: `version_info()` returns nothing, while `version()`
    // still returns a record, with its fields zero or empty.
    EXPECT_FALSE(os::version_info());
    auto plain = os::version();
    EXPECT_EQ(plain.major, 0u);
    EXPECT_EQ(plain.platform_id, 0u);
    EXPECT_EQ(plain.service_pack, "");
    EXPECT_EQ(ProductType(), "WINNT") << "the registry is there all the same";
}

TEST(OsVersion, AMachineThatIsOffHasNoVersion) {
    kelvo_test::TempMachine m(false);
    EXPECT_FALSE(os::version_info());
    EXPECT_EQ(os::version().platform_id, 0u);
}

}  // namespace
