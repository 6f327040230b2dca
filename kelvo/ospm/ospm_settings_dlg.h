// The OSPM Settings dialog (IDD_OSPM_SETTINGS): the OS's fan throttle tolerance, forced throttle
// and dynamic throttle policy, changeable, with the power facts around them, and the default and
// maximum thermal configurations to start from.
#pragma once

#include "ospm/ospm_settings.h"
#include "platform/ui/dialog.h"

class COspmSettingsDlg : public platform::ui::Dialog {
public:
    COspmSettingsDlg();

private:
    void OnInitDialog();
    void Fill(const OspmSettings& record);
    void OnOK();
    void OnApply();

    OspmSettings working_{};  // what the OS holds, with the changes typed in on top
};

// Runs the dialog modally; what it applies is reported in the results pane.
void RunOspmSettingsDialog();
