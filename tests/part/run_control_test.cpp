// Button 1005's run by mode, on a machine with the real drivers and processor API library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "shared/settings.h"
#include "support/part_fixture.h"
#include "support/workload_start_up.h"
#include "testing/run_control.h"
#include "testing/testing_state.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class RunControl : public kelvo_test::PartTest {
protected:
    // The body runs after front_end_ is built, so the registered pointer refers to a complete
    // object. PollPeriod is lowered from its default before the start-up helper runs.
    RunControl() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        platform::ui::set_front_end(&front_end_);
        g_Settings.PollPeriod = 20;
        kelvo_test::StartUpToWorkloads();
    }
    // This body runs before front_end_ is destroyed, so the global front-end pointer is cleared
    // while its target still exists.
    ~RunControl() override {
        ResetSharedState();
        platform::ui::set_front_end(nullptr);
        unsetenv("KELVO_MACHINE");
    }
    platform::ui::HeadlessFrontEnd front_end_;
};

TEST_F(RunControl, TheStartButtonRunsTheMonitorOrTheTestByMode) {
    // With the MonitorMode bit cleared, StartStopRun opens the preferences dialog. Cancelling it
    // leaves g_Running false and the pane empty.
    WriteFlags(g_Settings.TestFlags, g_Settings.TestFlags & ~MonitorMode);
    int preferences = 0;
    front_end_.expect_modal(IDD_WORKLOAD_PREFS, [&](platform::ui::Dialog& d) {
        // The count is checked again at the end: still 1 after a monitor start and stop proves
        // that monitor mode does not open the dialog.
        ++preferences;
        d.send({platform::ui::MessageKind::Command, platform::ui::kIdCancel});
    });
    StartStopRun();
    EXPECT_EQ(preferences, 1) << "the test starts with its preferences";
    EXPECT_FALSE(g_Running);
    EXPECT_THAT(pane(), IsEmpty());

    WriteFlags(g_Settings.TestFlags, g_Settings.TestFlags | MonitorMode);
    StartStopRun();
    EXPECT_TRUE(g_Running);
    EXPECT_THAT(pane().front(), HasSubstr(":  ** Monitor Started **"));
    EXPECT_EQ(dialog_.text(IDC_START_STOP), "&Stop Monitor");
    StartStopRun();
    EXPECT_FALSE(g_Running);
    EXPECT_THAT(pane().back(), HasSubstr(":  ** Monitor Stopped **"));
    EXPECT_EQ(preferences, 1);
}

}  // namespace
