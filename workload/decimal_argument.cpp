#include "workload/decimal_argument.h"

#include <climits>

namespace burnix {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<int> ParseDecimalArgument(const char* text) {
    while (IsSpace(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // Counted towards the negative end, which holds one more than the positive.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 - (*text - '0');
        if (value < INT_MIN) return std::nullopt;
    }
    if (!negative) {
        if (value < -INT_MAX) return std::nullopt;
        value = -value;
    }
    return static_cast<int>(value);
}

}  // namespace burnix
