// The main dialog of the tool (IDD_MAIN): its controls, menu and message routing.
#pragma once

#include <cstdint>
#include <optional>

#include "shared/main_window.h"

struct ToolEntries;

class CMainDlg : public CMainWindow {
public:
    CMainDlg();

private:
    bool OnInitDialog();
    void OnDestroy();
    void Abandon();
    bool Abandoned();  // Abandon(), then false: what a failed start-up step returns

    // Start-up, in its order; a step that returns false has said why.
    void TakeMainWindow();
    bool CheckAdministrator(ToolEntries& tool);
    void SetUpWindow();
    void ClearSharedTables(ToolEntries& tool);
    bool StartSupportDriver(ToolEntries& tool, std::uint32_t& version);
    void LoadToolSettings(ToolEntries& tool);
    bool CheckProcessor(ToolEntries& tool);
    bool LoadProcessorApi(ToolEntries& tool);
    bool InitWorkloadLibrary(ToolEntries& tool, std::uint32_t& context);
    void ShowProcessorModel(ToolEntries& tool);
    void OpenPortOutput(ToolEntries& tool);
    void ReportSystem(ToolEntries& tool);
    void ReportPlatform(ToolEntries& tool, std::uint32_t driver_version, std::uint32_t context);
    bool CheckOperatingSystem();
    void CaptureOspm(ToolEntries& tool);
    void ShowFirstReadings(ToolEntries& tool);
    void StartMonitorIfAsked(ToolEntries& tool);

    // Teardown, in its order.
    void StopWorkloadLibrary(ToolEntries& tool);
    void RestorePlatform(ToolEntries& tool);
    void ReleaseDrivers(ToolEntries& tool);
    void ReleaseWindowResources(ToolEntries& tool);
    void OnSysCommand(const platform::ui::Message& message);
    void OnPaint();
    void OnExit(int result);
    void OnAbout();
    void OnHelpContents();
    void OnHelpInfo(const platform::ui::Message& message);
    void OnAdvancedPreferences();
    void OnThermalZoneInfo();
    void OnCtlColor(const platform::ui::Message& message);

    std::optional<platform::ui::FontSpec> m_BigFont;  // the big readouts' font
    bool m_OspmCaptured = false;  // start-up reached the capture of the OSPM configurations
};

// Where the icon of a minimised window is painted: centred in the client area.
struct IconPosition {
    int x, y;
};
IconPosition MinimisedIconPosition(int client_width, int client_height, int icon_width,
                                   int icon_height);

// The CPUID model code shown for a Savrin M processor ("6EXh" for model 14).
const char* ModelCodeText(std::uint32_t model);
