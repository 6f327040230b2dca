// The scan that refuses a TOML text nested too deep before the library reads it: a key or header
// of a hundred thousand parts would end the program in the library's recursion.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/profile.h"
#include "sim/profile/toml_nesting.h"

namespace {

namespace sim = platform::sim;

std::string DottedKey(std::size_t count, const std::string& separator = ".") {
    std::string key = "a";
    for (std::size_t i = 1; i < count; ++i) key += separator + "a";
    return key;
}

std::string Nested(std::size_t count, const std::string& open, const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += open;
    text += "1";
    for (std::size_t i = 0; i < count; ++i) text += close;
    return text;
}

TEST(TomlNesting, CountsEveryKindOfNestingAndNothingInStringsOrComments) {
    struct Case {
        std::string text;
        std::size_t depth;
    } cases[] = {
        {"", 0},
        {"a = 1\n", 1},
        {"a.b.c = 1\n", 3},
        {"a . b\t. c = 1\n", 3},
        {"[power.ac]\nforced_throttle = 1\n", 3},
        {"[[port]]\nproperty_error = { friendly_name = 5 }\n", 4},
        {"[[a.b]]\n", 3},
        {"[a]\nb = [[1], [2, [3]]]\n", 5},
        {"a = {b = {c.d = 1}, e = 2}\nf = 1\n", 4},
        {"x = [\n  {a.b = 1},\n  2,\n]\n", 4},
        // Dots and brackets in strings, quoted keys and comments are no nesting.
        {"description = \"a.b.c.d.e [x] {y}\"\n", 1},
        {"\"a.b.c\".'d.e' = 1\n", 2},
        {"a = 1.5 # b.c.d.e.f = [[[[\n", 1},
        {"a = \"\"\"\nb.c.d = [[[\n\"\"\"\ne = '''x.y.z'''\n", 1},
        {"a = \"say \\\"b.c\\\"\"\n", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(sim::toml_nesting(c.text).depth, c.depth) << c.text;
}

TEST(TomlNesting, NamesTheLineWhereTheDeepestIsReached) {
    auto nesting =
        sim::toml_nesting("a = 1\n# x.y.z\n[b]\nc.d.e = \"\"\"\n\n\"\"\"\nf.g.h.i = 2\n");
    EXPECT_EQ(nesting.depth, 5u);
    EXPECT_EQ(nesting.line, 7u);
}

// Far past what the library's recursion survives, and just past the bound: both refused with
// the file's name and line, by profiles and event files alike; the bound itself is read.
TEST(TomlNesting, DeepKeysHeadersAndValuesAreRefusedBeforeTheyAreRead) {
    const std::string too_deep = "keys and tables nest deeper than 64 levels";
    struct Case {
        std::string text;
        const char* line;
    } cases[] = {
        {DottedKey(100000) + " = 1\n", "deep:1: "},
        {"[" + DottedKey(100000) + "]\n", "deep:1: "},
        {"[[" + DottedKey(100000) + "]]\n", "deep:1: "},
        {"a = {" + DottedKey(50000) + " = {" + DottedKey(50000) + " = 1}}\n", "deep:1: "},
        {"[[event]]\nat_s = 1\nambient_c = 30\n" + DottedKey(65) + " = 1\n", "deep:4: "},
        {"[" + DottedKey(32) + "]\n" + DottedKey(33) + " = 1\n", "deep:2: "},
        {"a = " + Nested(64, "[", "]") + "\n", "deep:1: "},
        {"a = " + Nested(64, "{b = ", "}") + "\n", "deep:1: "},
    };
    for (const auto& c : cases) {
        auto profile = sim::parse_profile(c.text, "deep");
        EXPECT_FALSE(profile.profile);
        EXPECT_EQ(profile.error, c.line + too_deep) << c.text.substr(0, 80);
        auto events = sim::parse_events(c.text, "deep");
        EXPECT_EQ(events.error, c.line + too_deep) << c.text.substr(0, 80);
    }
    // At the bound the text is read, and refused for what it says, not for its depth.
    auto at_bound = sim::parse_profile(DottedKey(64) + " = 1\n", "deep");
    EXPECT_EQ(at_bound.error, "deep: unknown key \"a\"");
    EXPECT_TRUE(sim::toml_nesting_refusal(DottedKey(64) + " = 1\n", "deep").empty());
}

}  // namespace
