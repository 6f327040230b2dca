/*
 * Fills the version field of the About box when the dialog opens. It finds the executable's path
 * through the help file's, reads its version block, takes the language from the translation entry
 * and uses that to look up the FileVersion text. If a step yields nothing, the template's text
 * stays.
 */
#include "app/about_dlg.h"

#include <cstdio>

#include "app/help_file.h"
#include "platform/version_info.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shared/text_format.h"

CAboutDlg::CAboutDlg() : Dialog(AboutDialogTemplate()) {
    route(platform::ui::MessageKind::InitDialog, -1,
          [this](const platform::ui::Message&) { OnInitDialog(); });
}

void CAboutDlg::OnInitDialog() {
    // The help file sits beside the executable under the executable's name: without its
    // ".HLP" the path is the executable's own.
    std::string help = HelpFilePath().string();
    std::string executable = help.ends_with(".HLP") ? help.substr(0, help.size() - 4) : help;
    auto block = platform::version::read_version_info(executable);
    if (!block) return;  // no version information: the field keeps its text
    auto translation = platform::version::query_value(*block, "\\VarFileInfo\\Translation");
    if (!translation || translation->size() < 4) return;
    // Reads a little-endian word. The bytes go through unsigned char so that values from 0x80 up
    // are not sign-extended: E4 04 gives 0x04E4.
    auto word = [&](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>((*translation)[at])) |
               static_cast<unsigned>(static_cast<unsigned char>((*translation)[at + 1])) << 8;
    };
    auto version = platform::version::query_value(
        *block, FormatText("\\StringFileInfo\\%04x%04x\\FileVersion", word(0), word(2)));
    if (!version) return;
    if (auto text = FormatFileVersion(*version)) set_text(IDC_VERSION, *text);
}

std::optional<std::string> FormatFileVersion(const std::string& file_version) {
    int a = 0, b = 0, c = 0, d = 0;
    // sscanf returns how many numbers it stored, so "1, 2, 3" gives 3 and is refused.
    if (std::sscanf(file_version.c_str(), "%d, %d, %d, %d", &a, &b, &c, &d) != 4)
        return std::nullopt;
    return FormatText("%d.%02d.%04d.%04d", a, b, c, d);
}
