// Names of the OS's objects compare without regard to case.
#pragma once

#include <string_view>

namespace platform::sim {

// ASCII letters fold; other bytes compare as they are (whatever the C locale, as the OS does).
constexpr char fold_case(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

constexpr bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // as a name was written is how it is asked for, mostly
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

}  // namespace platform::sim
