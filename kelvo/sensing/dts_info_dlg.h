// The DTS Information dialog (IDD_DTS_INFO): each processor's thermal interrupt settings.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class CDtsInfoDlg : public platform::ui::Dialog {
public:
    CDtsInfoDlg();

private:
    void OnInitDialog();
    void Add(const std::string& line, bool to_results);
    void set_top_index_after(int index);
};
