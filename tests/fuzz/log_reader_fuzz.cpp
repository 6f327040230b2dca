// The CSV log reader over any text: it never crashes, every line is a header, a row or one
// skipped, and what it hands the graph is finite and in time order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sensing/log_reader.h"

namespace {

void CheckCurve(const CurvePoints& curve) {
    if (curve.x.size() != curve.y.size()) std::abort();
    for (std::size_t i = 0; i < curve.x.size(); ++i) {
        if (!std::isfinite(curve.x[i]) || !std::isfinite(curve.y[i])) std::abort();
        if (i > 0 && curve.x[i] < curve.x[i - 1]) std::abort();
    }
    for (std::size_t start : curve.starts)
        if (start > curve.x.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    LoadedLog log = ReadLogText(text);
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    ++lines;
    if (log.rows + log.skipped > lines || static_cast<std::size_t>(log.runs) > lines) std::abort();
    for (const auto* curves : {&log.data.dts, &log.data.mhz})
        for (const auto& curve : *curves) {
            CheckCurve(curve);
            for (const auto& coarse : curve.coarse) CheckCurve(coarse);
        }
    for (const auto& zone : log.data.zones) {
        CheckCurve(zone.temp);
        if (!std::isfinite(zone.passive_c) || !std::isfinite(zone.critical_c)) std::abort();
    }
    for (const auto& span : log.data.spans)
        if (!std::isfinite(span.x0) || !std::isfinite(span.x1) || span.x1 < span.x0) std::abort();
    return 0;
}
