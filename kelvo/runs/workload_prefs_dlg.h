// The Workload Test Preferences dialog (IDD_WORKLOAD_PREFS): which level runs on which core, in
// which order, cycling and idling between levels.
#pragma once

#include "platform/ui/dialog.h"

class CWorkloadPrefsDlg : public platform::ui::Dialog {
public:
    CWorkloadPrefsDlg();

private:
    void OnInitDialog();
    void OnSelectAll();
    void OnClearAll();
    void OnOK();
};
