// The help file: the executable's path with the extension ".HLP".
#pragma once

#include <filesystem>

std::filesystem::path HelpFilePath();
void SetHelpFilePath(std::filesystem::path path);  // for tests
void ResetHelpFilePath();
