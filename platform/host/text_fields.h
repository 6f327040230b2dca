// The shapes of the kernel's text files: a number with its newline, a list of processors
// ("0-3,8"), numbered entries ("hwmon12", "temp3_input").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

std::string_view trimmed(std::string_view text);
// A decimal integer with optional sign and surrounding blanks; nullopt for anything else.
std::optional<std::int64_t> parse_integer(std::string_view text);
// "0-3,8\n" -> 0 1 2 3 8, ascending without repeats; nullopt when it is not such a list.
std::optional<std::vector<std::uint32_t>> parse_cpu_list(std::string_view text);
// The number of "<prefix><digits><suffix>" ("temp", "_input"); nullopt for another name.
std::optional<std::uint32_t> numbered(std::string_view name, std::string_view prefix,
                                      std::string_view suffix = {});
// The numbers of the names of that shape, ascending: "hwmon2" before "hwmon10".
std::vector<std::uint32_t> numbers_of(const std::vector<std::string>& names,
                                      std::string_view prefix, std::string_view suffix = {});
// Degrees from the kernel's millidegrees.
inline double celsius_of_milli(std::int64_t milli) {
    return static_cast<double>(milli) / 1000.0;
}

}  // namespace platform::host
