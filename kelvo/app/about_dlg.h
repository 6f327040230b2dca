// The About box (template 100).
#pragma once

#include "platform/ui/dialog.h"

class CAboutDlg : public platform::ui::Dialog {
public:
    CAboutDlg();

private:
    void OnInitDialog();
};
