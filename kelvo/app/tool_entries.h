// The entries through which the shell calls the rest of the tool during start-up, teardown and
// from the main window's commands; each holds the operation that does the work. Tests replace
// entries to watch the order of calls and to make a step fail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class CMainWindow;

struct ToolEntries {
    // Start-up, in the order the main dialog calls them.
    std::function<bool()> IsUserAnAdmin;
    std::function<int()> SetupSupportDriver;                        // 1: the driver is running
    std::function<int(std::uint32_t* version)> QueryDriverVersion;  // 1: read
    std::function<void()> LoadSettings;  // g_Settings from the registry, over the defaults
    std::function<std::uint32_t()> PerformProcessorCheck;  // 0: a supported processor
    std::function<void()> SelectWorkloadProgram;
    std::function<bool()> ProcessorApiLoaded;
    std::function<int()> InitPollexPointers;  // 1: library and exports bound
    std::function<std::uint32_t(std::uint32_t* count)> GetProcessorCount;  // 0: counted
    std::function<bool()> ProcessorIsMobile;
    std::function<std::uint32_t(std::uint32_t* context)> BurnixInit;  // 0: ready
    std::function<void()> BuildWorkloadLevelTable;
    std::function<std::optional<std::uint32_t>()> SavrinModel;  // the CPUID model of a Savrin M
    std::function<void()> OpenLogPort;
    std::function<void()> ReportToolVersion;
    std::function<void()> ReportProcessorName;
    std::function<std::uint32_t()> ReportOsVersion;  // the OS classification
    std::function<int()> EnumerateClockModulation;   // 1: found
    std::function<void(std::uint32_t version)> ReportDriverVersion;
    std::function<void()> ReportPowerSource;
    std::function<void()> CaptureOspmConfigurations;
    std::function<std::uint32_t()> DefaultMaxFrequency;  // MHz, for IDC_MAX_FREQUENCY
    std::function<int()> DetermineTjMax;                 // 1: g_TjMax settled
    std::function<void()> ShowInitialReadings;
    std::function<void()> UpdateStartButtonLabel;
    std::function<void()> ThrottleDialogProc;

    // Teardown.
    std::function<void()> StopWorkerThreads;  // none may run on into the teardown
    std::function<bool()> BurnixStopBound;
    std::function<void(std::uint32_t processor)> BurnixStop;
    std::function<bool()> BurnixExitBound;
    std::function<void()> BurnixExit;
    std::function<void()> CloseLogPort;
    std::function<int()> ApplyDefaultOspmSettings;  // 1: the default configuration is back
    std::function<void(std::uint32_t processor)> DisengageThrottle;
    std::function<void()> ReleaseProcessorApi;
    std::function<void()> ReleaseSupportDriver;  // close its device, stop and delete the service
    std::function<void()> ReleaseMonitorZoneBuffer;

    // Commands of the main window that the rest of the tool carries out.
    std::function<void()>
        StartStopRun;  // IDC_START_STOP: the monitor or the workload test, by mode
    std::function<void()> StartStopLogging;
    std::function<void(std::uint32_t processor)> WorkloadStartStop;
    std::function<void(std::uint32_t processor)> ThrottleStartStop;
    std::function<void(std::uint32_t test_flags)> SetupTestProgress;
    std::function<void()> OnOspmSettings;
    std::function<void()> ShowAllOspmSettings;
    std::function<void()> OnOutputPreferences;
    std::function<void()> RunAdvancedPreferences;
    std::function<void()> OnDtsInfo;
    std::function<void(CMainWindow&)> CreateThermalZoneDlg;
    std::function<void(CMainWindow&)>
        OnTemperatureGraph;                     // opens the graph window or brings it forward
    std::function<void()> StartGraphRecording;  // the graph keeps the readings from here on
    std::function<bool()> DualCore;             // the second core's fields are in use
};

ToolEntries DefaultToolEntries();
ToolEntries& Tool();      // the entries in use
void ResetToolEntries();  // back to the defaults
