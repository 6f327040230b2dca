// Checks of the command lines' numbers that say the range in words when a number is out of it.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

namespace number_ranges {

// A duration with its unit, as the neighbouring tools take one: "90s", "5m", "2h" (and "1.5m"),
// rewritten as plain seconds ("90", "300", "7200"); a plain number is seconds already and is
// left as it is. False when a unit follows no number.
inline bool SecondsText(std::string& text) {
    if (text.empty()) return true;
    double factor = 0;
    switch (text.back()) {
        case 's':
            factor = 1;
            break;
        case 'm':
            factor = 60;
            break;
        case 'h':
            factor = 3600;
            break;
        default:
            return true;
    }
    std::string number = text.substr(0, text.size() - 1);
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(number, &used);
    } catch (...) {
        return false;
    }
    if (used != number.size() || number.empty() || !(value >= 0)) return false;
    value *= factor;
    char seconds[40];
    if (value == static_cast<double>(static_cast<unsigned long long>(value)) && value < 1e18)
        std::snprintf(seconds, sizeof seconds, "%llu", static_cast<unsigned long long>(value));
    else
        std::snprintf(seconds, sizeof seconds, "%.17g", value);
    text = seconds;
    return true;
}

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
// It takes a unit as SecondsText does, and rewrites the text as seconds: give it with
// `->transform(...)`, which keeps what a validator rewrites.
inline CLI::Validator Seconds(bool zero = false) {
    std::string rule = std::string("a number of seconds ") + (zero ? "from 0" : "above 0") +
                       ", at most 31536000 (a year)";
    return CLI::Validator(
        [rule, zero](std::string& text) -> std::string {
            std::string given = text;
            if (!SecondsText(text)) return given + " is not " + rule;
            std::size_t used = 0;
            double value = -1;
            try {
                value = std::stod(text, &used);
            } catch (...) {
                used = 0;
            }
            bool low = zero ? !(value >= 0) : !(value > 0);
            if (used != text.size() || text.empty() || low || value > 31536000)
                return given + " is not " + rule;
            return {};
        },
        rule);
}

// A whole number of seconds from `low` to `high`, given plain or with a unit as SecondsText
// takes ("5m"); give it with `->transform(...)`.
inline CLI::Validator WholeSeconds(unsigned long low, unsigned long high) {
    CLI::Validator whole = Between(low, high, "seconds");
    std::string rule = whole.get_description();
    return CLI::Validator(
        [whole, rule](std::string& text) -> std::string {
            std::string given = text;
            if (!SecondsText(text) || !whole(text).empty()) return given + " is not " + rule;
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
