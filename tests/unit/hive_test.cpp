#include "sim/registry/hive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;
using sim::parse_hive;
using sim::serialize_hive;

// A Value holds raw bytes, so the terminating zero has to be added here: "x" becomes {'x', 0}.
registry::Value text_value(const std::string& s) {
    registry::Bytes b(s.begin(), s.end());
    b.push_back(0);
    return {registry::kSz, b};
}

TEST(Hive, EveryKindOfValueSurvivesTheTextForm) {
    sim::Hive hive{"HKEY_CURRENT_USER", {}};
    auto* key = hive.root.create("Software\\Orvan\\Kelvo");
    // More than 256 bytes, so the cast wraps at index 256 and every byte value occurs at least
    // once.
    registry::Bytes long_binary(300);
    for (std::size_t i = 0; i < long_binary.size(); ++i)
        long_binary[i] = static_cast<std::uint8_t>(i);
    // Shapes that a text form could lose: quotes and backslashes, a byte above 0x7F, a string
    // without its zero or with data after it, a DWORD of two bytes, no data, a type without a
    // name, and the empty name.
    const std::pair<std::string, registry::Value> values[] = {
        {"OutputFlags", {registry::kDword, {0x13, 0, 0, 0}}},
        {"OutputFile", text_value("C:\\dir with \"quotes\"\\Results.txt")},
        {"Degrees", text_value("50\xB0"
                               "C")},
        {"Unterminated", {registry::kSz, {'a', 'b', 'c'}}},
        {"Flags", {registry::kSz, {'1', '2', '\0', 'x', '\0'}}},
        {"Short dword", {registry::kDword, {1, 2}}},
        {"Table", {registry::kBinary, long_binary}},
        {"Empty", {registry::kBinary, {}}},
        {"Odd type", {0x1234, {9, 8, 7}}},
        {"", text_value("default value")},
    };
    for (const auto& [name, v] : values) key->set(name, v);
    hive.root.create("Software\\Empty key");

    auto parsed = parse_hive(serialize_hive(hive), "HKEY_CURRENT_USER");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    auto* back = parsed.hive.root.find("software\\ORVAN\\kelvo");
    ASSERT_NE(back, nullptr);
    for (const auto& [name, v] : values) {
        auto* got = back->value(name);
        ASSERT_NE(got, nullptr) << name;
        // Type and bytes are compared apart: a string given a zero it never had, or a short DWORD
        // padded to four bytes, would still have the right type.
        EXPECT_EQ(got->type, v.type) << name;
        EXPECT_EQ(got->data, v.data) << name;
    }
    EXPECT_NE(parsed.hive.root.find("Software\\Empty key"), nullptr);
}

TEST(Hive, TheTextFormReadsLikeARegFile) {
    sim::Hive hive{"HKEY_CURRENT_USER", {}};
    hive.root.create("Software\\Orvan\\Kelvo")
        ->set("OutputFlags", {registry::kDword, {0x13, 1, 0, 0}});
    hive.root.find("Software\\Orvan\\Kelvo")->set("LogFile", text_value("C:\\KelvoLog.csv"));
    std::string text = serialize_hive(hive);
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Orvan\\Kelvo]\n"), std::string::npos);
    // The bytes 13 01 00 00 are stored lowest first, so the number reads 00000113.
    EXPECT_NE(text.find("\"OutputFlags\"=dword:00000113\n"), std::string::npos);
    EXPECT_NE(text.find("\"LogFile\"=\"C:\\\\KelvoLog.csv\"\n"), std::string::npos);
}

TEST(Hive, DamagedLinesAreReportedAndTheRestIsKept) {
    const char* text =
        "REGEDIT4\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Orvan\\Kelvo]\n"
        "\"PollPeriod\"=dword:000003e8\n"
        "\"Broken\"=dword:zz\n"
        "\"NoEquals\"\n"
        "garbage line\n"
        "\"Bin\"=hex:01,02,\\\n"
        "  03\n"
        "[HKEY_LOCAL_MACHINE\\Elsewhere]\n"
        "\"Lost\"=dword:00000001\n"
        "[HKEY_CURRENT_USER\\Software\\Unclosed\n"
        "\"Flags\"=dword:00000000\n";
    auto parsed = parse_hive(text, "HKEY_CURRENT_USER");
    auto* key = parsed.hive.root.find("Software\\Orvan\\Kelvo");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->value("PollPeriod"), nullptr);
    EXPECT_EQ(key->value("PollPeriod")->data, (registry::Bytes{0xe8, 0x03, 0, 0}));
    ASSERT_NE(key->value("Bin"), nullptr);
    EXPECT_EQ(key->value("Bin")->data, (registry::Bytes{1, 2, 3}));
    EXPECT_EQ(key->value("Broken"), nullptr);
    EXPECT_EQ(parsed.hive.root.find("Elsewhere"), nullptr);
    ASSERT_EQ(parsed.errors.size(), 7u);
    EXPECT_EQ(parsed.errors[0].rfind("line 5:", 0), 0u) << parsed.errors[0];
    EXPECT_EQ(parsed.errors[3].rfind("line 10:", 0), 0u) << parsed.errors[3];
}

TEST(Hive, BinaryGarbageGivesAnEmptyHiveNotACrash) {
    std::string garbage;
    // 7919 is odd, so each 256 steps pass through every byte value once, zeros, line feeds and
    // brackets included, and the same on each run.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    auto parsed = parse_hive(garbage, "HKEY_LOCAL_MACHINE");
    EXPECT_FALSE(parsed.errors.empty());
    EXPECT_TRUE(parsed.hive.root.subkeys.empty());
}

TEST(Hive, KeysAndValuesIgnoreCaseAndKeepTheirSpelling) {
    sim::HiveKey root;
    root.create("Software\\Orvan")->set("Value", text_value("x"));
    // The same pointer means that creating an existing path in another case finds the key and adds
    // no sibling.
    EXPECT_EQ(root.create("SOFTWARE\\orvan"), root.find("software\\ORVAN"));
    EXPECT_EQ(root.find("Software")->subkeys.size(), 1u);
    EXPECT_EQ(root.find("Software\\Orvan")->name, "Orvan");
    EXPECT_NE(root.find("Software\\Orvan")->value("VALUE"), nullptr);
    EXPECT_TRUE(root.find("Software\\Orvan")->remove_value("value"));
    EXPECT_TRUE(root.remove("software\\orvan"));
    EXPECT_EQ(root.find("Software\\Orvan"), nullptr);
}

TEST(Hive, ManyValuesOfOneKeyAreReadInTheirOrder) {
    constexpr int kValues = 200'000;
    sim::Hive hive{"HKEY_CURRENT_USER", {}};
    auto* key = hive.root.create("Software\\Many");
    for (int i = 0; i < kValues; ++i)
        key->set("Value" + std::to_string(i), {registry::kDword, {std::uint8_t(i), 0, 0, 0}});
    auto parsed = parse_hive(serialize_hive(hive), "HKEY_CURRENT_USER");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    const auto* back = parsed.hive.root.find("Software\\Many");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->values().size(), std::size_t{kValues});
    EXPECT_EQ(back->values()[kValues - 1].first, "Value199999");
    ASSERT_NE(back->value("VALUE123456"), nullptr);
    EXPECT_EQ(back->value("value123456")->data, (registry::Bytes{std::uint8_t(123456), 0, 0, 0}));
}

// Names the text form cannot hold whole any more than the OS's registry can.
TEST(Hive, NamesAndDepthsBeyondTheLimitsAreSkippedWhenRead) {
    const std::string root = "[HKEY_CURRENT_USER";
    std::string deep_512, deep_513;
    for (int i = 0; i < 512; ++i) deep_512 += "\\k";
    deep_513 = deep_512 + "\\k";
    const std::string long_key(256, 'K'), long_value(16384, 'v');
    const std::string text = "REGEDIT4\n" +                                            //
                             root + "\\" + std::string(255, 'K') + "]\n" +             // 2
                             "\"" + std::string(16383, 'v') + "\"=dword:00000001\n" +  // 3
                             "\"" + long_value + "\"=dword:00000002\n" +               // 4
                             root + "\\" + long_key + "]\n" +                          // 5
                             "\"Lost\"=dword:00000003\n" +                             // 6
                             root + "\\" + long_key + "\\Below]\n" +                   // 7
                             root + deep_513 + "]\n" +                                 // 8
                             "\"Lost\"=dword:00000004\n" +                             // 9
                             root + deep_512 + "]\n" +                                 // 10
                             "\"Kept\"=dword:00000005\n";                              // 11
    auto parsed = parse_hive(text, "HKEY_CURRENT_USER");
    const auto* kept = parsed.hive.root.find(std::string(255, 'K'));
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->value(std::string(16383, 'v')), nullptr);
    EXPECT_EQ(kept->value(long_value), nullptr);
    EXPECT_EQ(parsed.hive.root.find(long_key), nullptr);
    const auto* deepest = parsed.hive.root.find(deep_512);
    ASSERT_NE(deepest, nullptr);
    EXPECT_NE(deepest->value("Kept"), nullptr);
    EXPECT_TRUE(deepest->subkeys.empty());
    std::vector<std::string> lines;
    for (const auto& e : parsed.errors) lines.push_back(e.substr(0, e.find(':')));
    EXPECT_EQ(lines, (std::vector<std::string>{"line 4", "line 5", "line 6", "line 7", "line 8",
                                               "line 9"}));
}

TEST(Hive, AKeyDeeperThanTheLimitIsWrittenToTheLimitWithoutRecursion) {
    sim::Hive hive{"HKEY_LOCAL_MACHINE", {}};
    std::string path;
    for (int i = 0; i < 40'000; ++i) path += "\\k";
    hive.root.create(path)->set("Deepest", {registry::kDword, {1, 0, 0, 0}});
    std::string text = serialize_hive(hive);
    EXPECT_LT(text.size(), std::size_t{2} << 20);
    auto parsed = parse_hive(text, "HKEY_LOCAL_MACHINE");
    EXPECT_TRUE(parsed.errors.empty());
    const sim::HiveKey* key = &parsed.hive.root;
    int depth = 0;
    while (!key->subkeys.empty()) {
        key = key->subkeys.begin()->second.get();
        ++depth;
    }
    EXPECT_EQ(depth, 512);
}

TEST(Hive, ValueNamesWithControlCharactersSurviveTheTextForm) {
    const std::string names[] = {"two\nlines",
                                 "carriage\rreturn",
                                 "\n",
                                 "tab\there",
                                 std::string("nul\0byte", 8),
                                 "back\\slash \"quoted\"",
                                 "trailing backslash\\",
                                 "\x7F\x81\xFF"};
    sim::Hive hive{"HKEY_CURRENT_USER", {}};
    auto* key = hive.root.create("Software\\Names");
    for (std::size_t i = 0; i < std::size(names); ++i)
        key->set(names[i], {registry::kDword, {std::uint8_t(i), 0, 0, 0}});
    auto text = serialize_hive(hive);
    auto parsed = parse_hive(text, "HKEY_CURRENT_USER");
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front() << "\n" << text;
    const auto* back = parsed.hive.root.find("Software\\Names");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->values().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(back->values()[i].first, names[i]) << i;
}

TEST(Hive, NamesWrittenBeforeEscapesReadAsTheyDid) {
    auto parsed = parse_hive(
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"C:\\\\new\\\\x41\"=dword:00000001\n"
        "\"say \\\"hi\\\"\"=\"C:\\\\n\"\n",
        "HKEY_CURRENT_USER");
    EXPECT_TRUE(parsed.errors.empty());
    const auto* key = parsed.hive.root.find("Software");
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->value("C:\\new\\x41"), nullptr);
    ASSERT_NE(key->value("say \"hi\""), nullptr);
    EXPECT_EQ(key->value("say \"hi\"")->data, (registry::Bytes{'C', ':', '\\', 'n', 0}));
}

}  // namespace
