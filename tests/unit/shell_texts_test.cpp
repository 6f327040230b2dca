// What the shell works out on its own: the processor's model code, the file version's text, where
// the minimised window's icon goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/about_dlg.h"
#include "app/main_dlg.h"

namespace {

TEST(ModelCode, EachKnownModelHasItsCode) {
    const std::pair<std::uint32_t, std::string> cases[] = {
        {6, "66Xh"},  {9, "69Xh"},    {13, "6DXh"},  {14, "6EXh"},
        {15, "6FXh"}, {7, "Unknown"}, {0, "Unknown"}};
    for (const auto& [model, text] : cases) EXPECT_EQ(ModelCodeText(model), text) << model;
}

TEST(FileVersion, FourNumbersAreShownWithTheirWidths) {
    EXPECT_EQ(FormatFileVersion("2, 5, 2006, 427"), "2.05.2006.0427");
    EXPECT_EQ(FormatFileVersion("2, 5, 2006, 420"), "2.05.2006.0420");
    EXPECT_EQ(FormatFileVersion("10, 12, 1, 12345"), "10.12.0001.12345");
    EXPECT_FALSE(FormatFileVersion("2.5.2006.427"));
    EXPECT_FALSE(FormatFileVersion(""));
}

TEST(MinimisedIcon, IsCentredInTheClientArea) {
    EXPECT_EQ(MinimisedIconPosition(160, 28, 32, 32).x, 64);
    EXPECT_EQ(MinimisedIconPosition(160, 28, 32, 32).y, -1);  // integer division truncates
    EXPECT_EQ(MinimisedIconPosition(33, 33, 32, 32).x, 1);
}

}  // namespace
