// Registry values as the command line reads and prints them, in the manner of reg.exe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace kelvo_sim {

// A whole number as reg.exe takes one, decimal or 0x hex; nullopt for anything else.
std::optional<std::uint64_t> parse_number(const std::string& text);

std::optional<std::uint32_t> parse_type(const std::string& name);  // "REG_DWORD", ...
std::string type_name(std::uint32_t type);                         // unknown: "0x%x"

// DATA on the command line (UTF-8) as the bytes to store; nullopt with `error` set.
std::optional<platform::registry::Bytes> parse_data(std::uint32_t type, const std::string& data,
                                                    std::string& error);

// The value's data as reg.exe shows it, in UTF-8.
std::string format_data(const platform::registry::Value& value);

}  // namespace kelvo_sim
