#include "host/text_fields.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace platform::host {
namespace {

std::optional<std::uint32_t> digits(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::vector<std::uint32_t>> parse_cpu_list(std::string_view text) {
    text = trimmed(text);
    std::vector<std::uint32_t> out;
    if (text.empty()) return out;  // no processor online in that set
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view range = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        auto dash = range.find('-');
        auto low = digits(range.substr(0, dash));
        auto high = dash == std::string_view::npos ? low : digits(range.substr(dash + 1));
        // The kernel's ids stay far below this; a larger range is not a list of processors.
        if (!low || !high || *high < *low || *high - *low > 65535) return std::nullopt;
        for (std::uint32_t cpu = *low; cpu <= *high; ++cpu) out.push_back(cpu);
        if (comma != std::string_view::npos && text.empty()) return std::nullopt;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<std::uint32_t> numbered(std::string_view name, std::string_view prefix,
                                      std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    return digits(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

std::vector<std::uint32_t> numbers_of(const std::vector<std::string>& names,
                                      std::string_view prefix, std::string_view suffix) {
    std::vector<std::uint32_t> out;
    for (const auto& name : names)
        if (auto n = numbered(name, prefix, suffix)) out.push_back(*n);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace platform::host
