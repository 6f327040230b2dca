// How deep the tables of a TOML text nest, found by a scan of the text alone: the TOML library
// builds and tears its tables down by recursion, so a key of a hundred thousand dotted parts
// would end the program before the library could refuse it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::sim {

// Deeper than this no profile or event file has a reason to go: the shipped ones nest 3 deep.
inline constexpr std::size_t kMostTomlDepth = 64;

struct TomlNesting {
    std::size_t depth = 0;  // the deepest: table headers, dotted key parts, inline tables, arrays
    std::size_t line = 0;   // where it is first reached, from 1 (0: no key at all)
};

// Strings and comments are skipped; the text need not be valid TOML.
TomlNesting toml_nesting(std::string_view text);

// "name:line: keys and tables nest deeper than 64 levels"; empty when they do not.
std::string toml_nesting_refusal(std::string_view text, const std::string& name);

}  // namespace platform::sim
