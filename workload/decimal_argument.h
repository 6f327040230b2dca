// A command-line argument read as "%d" reads it (leading white space, an optional sign,
// decimal digits, the rest ignored), except that digits too many for an int are told apart
// rather than wrapped: 4294967296 is no processor 0.
#pragma once

#include <optional>

namespace burnix {

// The argument's value; 0 when it holds no number; nullopt when its number does not fit an int.
std::optional<int> ParseDecimalArgument(const char* text);

}  // namespace burnix
