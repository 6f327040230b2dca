// The settings record's reset.
#include <gtest/gtest.h>

#include "shared/settings.h"

namespace {

TEST(SettingsState, ResetZeroesTheRecord) {
    SetDefaultSettings(&g_Settings);
    ResetSettingsState();
    EXPECT_EQ(g_Settings.TestFlags, 0u);
    EXPECT_EQ(g_Settings.OutputFile[0], '\0');
}

}  // namespace
