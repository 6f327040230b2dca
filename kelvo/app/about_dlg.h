// The About box (IDD_ABOUTBOX).
#pragma once

#include <optional>
#include <string>

#include "platform/ui/dialog.h"

class CAboutDlg : public platform::ui::Dialog {
public:
    CAboutDlg();

private:
    void OnInitDialog();
};

// The executable's version as the About box shows it, from its FileVersion text
// ("2, 5, 2006, 427" gives "2.05.2006.0427"); nullopt when the text does not hold four numbers.
std::optional<std::string> FormatFileVersion(const std::string& file_version);
