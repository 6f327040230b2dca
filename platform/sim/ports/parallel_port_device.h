// The parallel ports opened as files by their DOS names ("LPT1", "\\.\LPT1"). A port is
// opened by one holder at a time, machine-wide; its handle takes no control request.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/devices.h"

namespace platform::sim {

// True when `path` names a parallel port, whether the machine has it or not.
bool names_parallel_port(std::string_view path);

// Null with `error`: ERROR_FILE_NOT_FOUND for a port the machine lacks, the port's own error for
// one that does not open, ERROR_SHARING_VIOLATION while another handle holds it.
std::unique_ptr<devices::Device> open_parallel_port(std::string_view path, std::uint32_t& error);

}  // namespace platform::sim
