// Checks of the command lines' numbers that say the range in words when a number is out of it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace number_ranges {

// A whole number of `unit` from `low` to `high`.
inline CLI::Validator Between(unsigned long low, unsigned long high, const std::string& unit) {
    std::string rule = "a whole number of " + unit + " from " + std::to_string(low) + " to " +
                       std::to_string(high);
    return CLI::Validator(
        [rule, low, high](std::string& text) -> std::string {
            std::size_t used = 0;
            unsigned long value = 0;
            try {
                value = std::stoul(text, &used);
            } catch (...) {
                used = 0;
            }
            if (used != text.size() || text.empty() || text[0] == '-' || value < low ||
                value > high)
                return text + " is not " + rule;
            return {};
        },
        rule);
}

// A number of seconds above 0 (or from 0, when `zero` is allowed), at most a year.
inline CLI::Validator Seconds(bool zero = false) {
    std::string rule = std::string("a number of seconds ") + (zero ? "from 0" : "above 0") +
                       ", at most 31536000 (a year)";
    return CLI::Validator(
        [rule, zero](std::string& text) -> std::string {
            std::size_t used = 0;
            double value = -1;
            try {
                value = std::stod(text, &used);
            } catch (...) {
                used = 0;
            }
            bool low = zero ? !(value >= 0) : !(value > 0);
            if (used != text.size() || text.empty() || low || value > 31536000)
                return text + " is not " + rule;
            return {};
        },
        rule);
}

// A number from `low` to `high`, as `rule` says it in words.
inline CLI::Validator Within(double low, double high, const std::string& rule) {
    return CLI::Validator(
        [rule, low, high](std::string& text) -> std::string {
            std::size_t used = 0;
            double value = low - 1;
            try {
                value = std::stod(text, &used);
            } catch (...) {
                used = 0;
            }
            if (used != text.size() || text.empty() || !(value >= low && value <= high))
                return text + " is not " + rule;
            return {};
        },
        rule);
}

}  // namespace number_ranges
