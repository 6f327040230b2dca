// The settings in the current user's registry under "Software\Orvan\Kelvo".
#pragma once

#include <cstdint>

struct ToolSettings;

std::uint32_t LoadSettings(ToolSettings* s);  // 0, or 6 when the key cannot be opened
std::uint32_t SaveSettings(ToolSettings* s);  // 0, or 6 when the key cannot be created
