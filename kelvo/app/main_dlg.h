// The main dialog of the tool (IDD_MAIN): its controls, menu and message routing.
#pragma once

#include <cstdint>
#include <optional>

#include "shared/main_window.h"

class CMainDlg : public CMainWindow {
public:
    CMainDlg();

private:
    bool OnInitDialog();
    void OnDestroy();
    void Abandon();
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
