#include "shared/app_state.h"

#include "platform/os.h"

namespace {

std::filesystem::path DefaultHelpFilePath() {
    return platform::os::executable_path().string() + ".HLP";
}

std::filesystem::path g_HelpFilePath = DefaultHelpFilePath();

}  // namespace

CMainDlg* g_MainDlg = nullptr;
std::uint32_t g_ProcessorCount = 0;

std::filesystem::path HelpFilePath() { return g_HelpFilePath; }
void SetHelpFilePath(std::filesystem::path path) { g_HelpFilePath = std::move(path); }

void ResetAppState() {
    g_MainDlg = nullptr;
    g_ProcessorCount = 0;
    g_HelpFilePath = DefaultHelpFilePath();
}
