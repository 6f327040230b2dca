/*
 * Keeps one process-wide help path, set during static initialization by appending ".HLP" to the
 * executable's full name: "kelvo" gives "kelvo.HLP".
 */
#include "app/help_file.h"

#include "platform/os.h"

namespace {

std::filesystem::path DefaultHelpFilePath() {
    return platform::os::executable_path().string() + ".HLP";
}

std::filesystem::path g_HelpFilePath = DefaultHelpFilePath();

}  // namespace

std::filesystem::path HelpFilePath() {
    return g_HelpFilePath;
}
void SetHelpFilePath(std::filesystem::path path) {
    g_HelpFilePath = std::move(path);
}
void ResetHelpFilePath() {
    g_HelpFilePath = DefaultHelpFilePath();
}
