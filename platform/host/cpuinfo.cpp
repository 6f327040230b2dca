#include "host/cpuinfo.h"

#include <charconv>

#include "host/text_fields.h"

namespace platform::host {
namespace {

std::optional<double> decimal(std::string_view text) {
    text = trimmed(text);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(value > 0))
        return std::nullopt;
    return value;
}

}  // namespace

std::vector<CpuinfoEntry> parse_cpuinfo(std::string_view text) {
    std::vector<CpuinfoEntry> out;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = trimmed(line.substr(0, colon));
        std::string_view value = trimmed(line.substr(colon + 1));
        if (key == "processor") {
            auto n = parse_integer(value);
            if (n && *n >= 0) out.push_back({static_cast<std::uint32_t>(*n), {}, {}});
        } else if (out.empty()) {
            continue;  // a header before the first processor (some architectures)
        } else if (key == "model name") {
            out.back().model_name = std::string(value);
        } else if (key == "cpu MHz") {
            out.back().mhz = decimal(value);
        }
    }
    return out;
}

const CpuinfoEntry* cpuinfo_of(const std::vector<CpuinfoEntry>& entries, std::uint32_t cpu) {
    for (const auto& e : entries)
        if (e.processor == cpu) return &e;
    return nullptr;
}

}  // namespace platform::host
