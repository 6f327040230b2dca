/*
 * Turns typed text into registry bytes and stored bytes back into display text. The parsed type
 * decides how the data string is read, so parse_type has to succeed before parse_data is called.
 */
#include "reg_text.h"

#include <gtest/gtest.h>

namespace {

using namespace kelvo_sim;
namespace reg = platform::registry;

// 0x113 and 275 are one number, 256 + 19, stored lowest byte first. The degree sign is stored as
// the single byte B0, and a typed \0 separates the strings of a list, which ends in two zeros.
TEST(RegText, DataFromTheCommandLine) {
    struct Case {
        const char* type;
        const char* data;
        reg::Bytes bytes;
    } cases[] = {
        {"REG_DWORD", "0x113", {0x13, 0x01, 0, 0}},
        {"reg_dword", "275", {0x13, 0x01, 0, 0}},
        {"REG_DWORD", "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"REG_SZ",
         "C:\\Results.txt",
         {'C', ':', '\\', 'R', 'e', 's', 'u', 'l', 't', 's', '.', 't', 'x', 't', 0}},
        {"REG_SZ", "50\u00B0", {'5', '0', 0xB0, 0}},
        {"REG_BINARY", "00ff10", {0x00, 0xFF, 0x10}},
        {"REG_BINARY", "", {}},
        {"REG_MULTI_SZ", "a\\0b", {'a', 0, 'b', 0, 0}},
    };
    for (const auto& c : cases) {
        auto type = parse_type(c.type);
        ASSERT_TRUE(type) << c.type;
        std::string error;
        auto bytes = parse_data(*type, c.data, error);
        ASSERT_TRUE(bytes) << c.type << " " << c.data << ": " << error;
        EXPECT_EQ(*bytes, c.bytes) << c.type << " " << c.data;
    }
}

TEST(RegText, MalformedDataIsRefusedWithAReason) {
    // Among these, 0x1FFFFFFFF needs 33 bits, "abc" leaves half a byte, and the last character has
    // no single-byte form.
    struct Case {
        std::uint32_t type;
        const char* data;
    } cases[] = {
        {reg::kDword, "twelve"}, {reg::kDword, "0x1FFFFFFFF"}, {reg::kDword, ""},
        {reg::kDword, "12abc"},  {reg::kBinary, "abc"},        {reg::kBinary, "zz"},
        {reg::kSz, "\u4E2D"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier reason can't pass for this one.
        std::string error;
        EXPECT_FALSE(parse_data(c.type, c.data, error)) << c.data;
        EXPECT_FALSE(error.empty()) << c.data;
    }
    EXPECT_FALSE(parse_type("REG_WHATEVER"));
}

TEST(RegText, ValuesPrintAsRegExeShowsThem) {
    EXPECT_EQ(format_data({reg::kDword, {0x13, 0x01, 0, 0}}), "0x113");
    EXPECT_EQ(format_data({reg::kSz, {'a', 0xB0, 0}}), "a\u00B0");
    EXPECT_EQ(format_data({reg::kBinary, {0x01, 0xAB}}), "01AB");
    EXPECT_EQ(format_data({reg::kDword, {1, 2}}), "0102");  // a short DWORD shows its bytes
    // A type without a name prints as its number in hex.
    EXPECT_EQ(type_name(0x99), "0x99");
}

}  // namespace
