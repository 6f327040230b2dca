// The Output Preferences dialog (IDD_OUTPUT_PREFS): the results and log files, whether they are
// appended to, and whether the temperature goes to the parallel port.
#pragma once

#include "platform/ui/dialog.h"

class COutputPrefsDlg : public platform::ui::Dialog {
public:
    COutputPrefsDlg();

private:
    void OnInitDialog();
    void OnOK();
};

// Runs the dialog modally; what it stores takes effect at once.
void RunOutputPreferences();
