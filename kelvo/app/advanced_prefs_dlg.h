// The Advanced Preferences dialog (IDD_ADVANCED_PREFS): monitor or workload-test mode, the test
// duration, the poll period, the thermal zone shown and the clock modulation mechanism.
#pragma once

#include "platform/ui/dialog.h"

class CAdvancedPrefsDlg : public platform::ui::Dialog {
public:
    CAdvancedPrefsDlg();

private:
    void OnInitDialog();
    void FillThermalZones();
    void SelectZoneEntry(int index);
    void OnOK();
};

// Runs the dialog modally; the caller brings the main window up to date afterwards.
void RunAdvancedPreferencesDialog();
