// A test of the tool's shell: the component test's machine, settings and message boxes, with the
// resources installed, the headless front-end in place and every call into the rest of the tool
// recorded by name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/tool_entries.h"
#include "platform/ui/front_end.h"
#include "platform/ui/headless.h"
#include "res/resources.h"
#include "runs/runs_state.h"
#include "shared/settings.h"
#include "support/component_fixture.h"

namespace kelvo_test {

// Wraps every entry so that each call is logged before the entry runs.
inline void RecordCalls(ToolEntries& p, std::vector<std::string>& log) {
#define KELVO_RECORD(name)                               \
    p.name = [&log, f = p.name](auto&&... args) {        \
        log.push_back(#name);                            \
        return f(std::forward<decltype(args)>(args)...); \
    };
    KELVO_RECORD(IsUserAnAdmin)
    KELVO_RECORD(SetupSupportDriver)
    KELVO_RECORD(QueryDriverVersion)
    KELVO_RECORD(PerformProcessorCheck)
    KELVO_RECORD(SelectWorkloadProgram)
    KELVO_RECORD(ProcessorApiLoaded)
    KELVO_RECORD(InitPollexPointers)
    KELVO_RECORD(GetProcessorCount)
    KELVO_RECORD(ProcessorIsMobile)
    KELVO_RECORD(BurnixInit)
    KELVO_RECORD(BuildWorkloadLevelTable)
    KELVO_RECORD(SavrinModel)
    KELVO_RECORD(OpenLogPort)
    KELVO_RECORD(ReportToolVersion)
    KELVO_RECORD(ReportProcessorName)
    KELVO_RECORD(ReportOsVersion)
    KELVO_RECORD(EnumerateClockModulation)
    KELVO_RECORD(ReportDriverVersion)
    KELVO_RECORD(ReportPowerSource)
    KELVO_RECORD(CaptureOspmConfigurations)
    KELVO_RECORD(DefaultMaxFrequency)
    KELVO_RECORD(DetermineTjMax)
    KELVO_RECORD(ShowInitialReadings)
    KELVO_RECORD(UpdateStartButtonLabel)
    KELVO_RECORD(ThrottleDialogProc)
    KELVO_RECORD(StopWorkerThreads)
    KELVO_RECORD(BurnixStopBound)
    KELVO_RECORD(BurnixStop)
    KELVO_RECORD(BurnixExitBound)
    KELVO_RECORD(BurnixExit)
    KELVO_RECORD(CloseLogPort)
    KELVO_RECORD(ApplyDefaultOspmSettings)
    KELVO_RECORD(DisengageThrottle)
    KELVO_RECORD(ReleaseProcessorApi)
    KELVO_RECORD(ReleaseSupportDriver)
    KELVO_RECORD(ReleaseMonitorZoneBuffer)
    KELVO_RECORD(StartStopRun)
    KELVO_RECORD(StartStopLogging)
    KELVO_RECORD(WorkloadStartStop)
    KELVO_RECORD(ThrottleStartStop)
    KELVO_RECORD(SetupTestProgress)
    KELVO_RECORD(OnOspmSettings)
    KELVO_RECORD(ShowAllOspmSettings)
    KELVO_RECORD(OnOutputPreferences)
    KELVO_RECORD(RunAdvancedPreferences)
    KELVO_RECORD(OnDtsInfo)
    KELVO_RECORD(CreateThermalZoneDlg)
#undef KELVO_RECORD
}

class ShellTest : public ComponentTest {
protected:
    ShellTest() {
        InstallResources();
        platform::ui::set_front_end(&front_end_);
        // Start-up reads the settings anew; the component fixture's main dialog is not used here.
        g_MainDlg = nullptr;
        // The monitor and the test have tests of their own: here the monitor only runs or not,
        // and no test starts.
        Tool().StartStopRun = [] {
            if (ReadFlags(g_Settings.TestFlags) & MonitorMode) g_Running = !g_Running;
        };
    }
    ~ShellTest() override { platform::ui::set_front_end(nullptr); }

    // Records every call made from now on.
    void Record() { RecordCalls(Tool(), calls_); }

    platform::ui::HeadlessFrontEnd front_end_;
    std::vector<std::string> calls_;
};

}  // namespace kelvo_test
