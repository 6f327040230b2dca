/*
 * Checks the conversions between the system's code page 1252 bytes and Unicode text. UTF-8 is
 * tested in both directions: bytes always convert and come back unchanged, while UTF-8 that is
 * broken or has no byte in the code page is refused. The UTF-16 conversion is lenient instead and
 * puts a question mark for what it can't express.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

using platform::cp1252_to_utf8;
using platform::utf8_to_cp1252;

TEST(Codepage, SystemTextReadsCorrectlyOnTheHost) {
    struct Case {
        std::string cp1252, utf8;
    } cases[] = {
        {"plain", "plain"},
        {"\xB0"
         "C",
         "\u00B0C"},
        {"Orvan\xAE Kelvo", "Orvan\u00AE Kelvo"},
        {"\x80 \x99 \x9F", "\u20AC \u2122 \u0178"},
        {"\x81", "\u0081"},  // undefined in the code page: kept as its C1 control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252);
    }
}

TEST(Codepage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // Starts at 1, so the zero byte is not covered; the bytes undefined in the code page are.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(all)), all);
}

TEST(Codepage, TextOutsideTheCodePageOrBrokenUtf8IsRefused) {
    // In order: a character outside the page, a lead byte alone, a truncated sequence, an invalid
    // byte, a stray continuation byte and a four-byte character.
    for (const char* bad : {"\u4E2D", "\xC3", "\xE2\x82", "\xFF", "a\x80z", "\U0001F600"})
        EXPECT_FALSE(utf8_to_cp1252(bad)) << bad;
}

}  // namespace

TEST(Codepage, WideTextBecomesTheSystemsBytesWithQuestionMarksForTheRest) {
    EXPECT_EQ(platform::utf16_to_cp1252(u"\\_TZ.THRM \u00B0C \u20AC"),
              "\\_TZ.THRM \xB0"
              "C \x80");
    EXPECT_EQ(platform::utf16_to_cp1252(u"a\U0001F600b\u2713"), "a?b?")
        << "a pair is one character";
    EXPECT_EQ(platform::utf16_to_cp1252(std::u16string{u'x', char16_t(0xD800)}), "x?")
        << "half a pair";
}
