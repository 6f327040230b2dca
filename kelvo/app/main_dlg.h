// The main dialog of the tool.
#pragma once

#include "platform/ui/list_box.h"

class CMainDlg {
public:
    platform::ui::ListBoxModel* ResultsList() { return &m_ResultsList; }  // list box 1001

private:
    platform::ui::ListBoxModel m_ResultsList;
};
