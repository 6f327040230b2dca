// The power report's names: action policies, sleep states, dynamic throttling.
#include <gtest/gtest.h>

#include "ospm/ospm_state.h"
#include "ospm/power_report.h"
#include "shared/app_state.h"

namespace {

TEST(PowerNames, ActionPoliciesAndNameTables) {
    struct Case {
        PowerActionPolicy policy;
        const char* line;
    } cases[] = {
        {{2, 0x80000001, 3},
         "Idle: [Sleep] EventsCodes:[Notify Text] [Notify Sound]  Flags:[Query Allowed] [Critical] "},
        {{0, 0, 0}, "Idle: [None] EventsCodes:[None] Flags:[None]"},
        {{6, 0x60000006, 4},
         "Idle: [Shutdown Off] EventsCodes: Flags:[UI Allowed] [Override Apps] [Lock Console] [Disable Wakes] "},
        {{7, 0x8, 0}, "Idle: [Invalid Action] EventsCodes:[None] Flags:"},
    };
    for (const auto& c : cases) EXPECT_EQ(ActionPolicyLine("Idle", c.policy), c.line);
    EXPECT_STREQ(SystemPowerStateName(4), "[S3]");
    EXPECT_STREQ(SystemPowerStateName(8), "[Invalid Power State]");
    g_OsCode = 8;
    EXPECT_STREQ(DynamicThrottleName(3), "[Unknown]");
    g_OsCode = 16;
    EXPECT_STREQ(DynamicThrottleName(3), "Adaptive");
    EXPECT_STREQ(DynamicThrottleName(4), "[Unknown]");
    g_OsCode = 0;
}

}  // namespace
