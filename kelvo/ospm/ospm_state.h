// State of OS power management shared with the rest of the tool.
#pragma once

#include <cstdint>
#include <vector>

extern std::uint32_t g_OsCode;  // OS classification; start-up refuses values below 8

// A zeroed buffer for the power manager's processor information: a record for every processor
// of the machine, and never fewer than the two the main window shows.
std::vector<std::uint8_t> ProcessorInformationBuffer();
