// State of OS power management shared with the other parts of the tool.
#pragma once

#include <cstdint>

extern std::uint32_t g_OsCode;  // OS classification; start-up refuses values below 8
