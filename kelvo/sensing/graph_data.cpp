/*
 * Collects readings into curves, throttle spans and markers that share one time axis, and trims
 * them again from the front. Each poll enters through AddReadings, which adds points and moves
 * spans along through TrackSpan; BreakCurves separates runs. Callers must feed times in increasing
 * order, because trimming finds its cut by binary search. No lock is taken here, so sharing a
 * GraphData between threads is the caller's matter.
 */
#include "sensing/graph_data.h"

#include <algorithm>

namespace {

void AddPoint(GraphCurve& curve, double x, double y) {
    if (curve.broken || curve.starts.empty()) curve.starts.push_back(curve.x.size());
    curve.broken = false;
    curve.x.push_back(x);
    curve.y.push_back(static_cast<float>(y));
}

void ForgetCurveBefore(GraphCurve& curve, double x) {
    // The first point at or after `x`; a point exactly at `x` is kept.
    auto cut = static_cast<std::size_t>(std::lower_bound(curve.x.begin(), curve.x.end(), x) -
                                        curve.x.begin());
    if (cut == 0) return;
    curve.x.erase(curve.x.begin(), curve.x.begin() + static_cast<std::ptrdiff_t>(cut));
    curve.y.erase(curve.y.begin(), curve.y.begin() + static_cast<std::ptrdiff_t>(cut));
    // A piece cut at its front begins where the points now begin.
    std::vector<std::size_t> starts{0};
    // With a cut of 5, starts {0, 3, 8} become {0, 3}: the piece from 3 is now the front one and 8
    // moves down by 5.
    for (std::size_t s : curve.starts)
        if (s > cut) starts.push_back(s - cut);
    // An emptied curve has no pieces, and AddPoint then starts one even when `broken` is false.
    curve.starts = curve.x.empty() ? std::vector<std::size_t>{} : starts;
}

// The data begins with its first reading or its first marker, whichever came first.
void NoteTime(GraphData& data, double x) {
    // Looks at the data before the new entry is counted, so callers run this ahead of raising
    // `samples` or adding the marker.
    bool empty = data.samples == 0 && data.markers.empty();
    data.first_x = empty ? x : std::min(data.first_x, x);
}

}  // namespace

void AddReadings(GraphData& data, double x, const Readings& r) {
    std::size_t n = r.processors.size();
    if (data.dts.size() < n) data.dts.resize(n), data.mhz.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        const FeedProcessor& pr = r.processors[p];
        // A missing value adds no point but does not break the curve: the next one continues the
        // same piece.
        if (pr.dts_c) AddPoint(data.dts[p], x, *pr.dts_c);
        if (pr.mhz) AddPoint(data.mhz[p], x, pr.mhz);
        TrackSpan(data, SpanKind::ThermalMonitor, static_cast<int>(p), x, pr.thermal_monitor);
        TrackSpan(data, SpanKind::Modulation, static_cast<int>(p), x, pr.duty != 0);
    }
    if (data.zones.size() < r.zones.size()) data.zones.resize(r.zones.size());
    for (std::size_t k = 0; k < r.zones.size(); ++k) {
        const ZoneReading& z = r.zones[k];
        GraphZone& zone = data.zones[k];
        zone.name = z.name;
        zone.passive_c = z.passive_c;
        zone.critical_c = z.critical_c;
        if (z.temp_c > 0) AddPoint(zone.temp, x, z.temp_c);
    }
    if (!r.zones.empty()) data.selected_zone = r.selected_zone;
    if (r.tjmax_c > 0) data.tjmax_c = r.tjmax_c;
    NoteTime(data, x);
    ++data.samples;
    data.last_x = std::max(data.last_x, x);
}

void TrackSpan(GraphData& data, SpanKind kind, int processor, double x, bool on) {
    // Only the few open spans are looked at, however many closed ones a long session holds.
    auto& open = data.open_spans;
    auto it = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return data.spans[i].kind == kind && data.spans[i].processor == processor;
    });
    // The closing reading still moves the end: a span opened at 1000 and switched off at 3000
    // covers 1000 to 3000.
    if (it != open.end()) {
        GraphSpan& span = data.spans[*it];
        span.x1 = x;
        span.open = on;
        if (!on) open.erase(it);
    } else if (on) {
        open.push_back(data.spans.size());
        data.spans.push_back({kind, processor, x, x, true});
    }
}

void AddMarker(GraphData& data, double x, MarkKind kind, std::string label) {
    NoteTime(data, x);
    data.markers.push_back({x, kind, std::move(label)});
}

void BreakCurves(GraphData& data) {
    for (auto* curves : {&data.dts, &data.mhz})
        for (GraphCurve& c : *curves) c.broken = true;
    for (GraphZone& z : data.zones) z.temp.broken = true;
    for (std::size_t i : data.open_spans) data.spans[i].open = false;
    data.open_spans.clear();
}

void ForgetBefore(GraphData& data, double x) {
    for (auto* curves : {&data.dts, &data.mhz})
        for (GraphCurve& c : *curves) ForgetCurveBefore(c, x);
    for (GraphZone& z : data.zones) ForgetCurveBefore(z.temp, x);
    // A closed span reaching past `x` stays whole; an open one stays whatever its age.
    std::erase_if(data.spans, [&](const GraphSpan& s) { return !s.open && s.x1 < x; });
    // Erasing shifts positions in `spans`, so the index list is rebuilt from the `open` flags.
    data.open_spans.clear();
    for (std::size_t i = 0; i < data.spans.size(); ++i)
        if (data.spans[i].open) data.open_spans.push_back(i);
    std::erase_if(data.markers, [&](const GraphMarker& m) { return m.x < x; });
    data.first_x = std::max(data.first_x, x);
}
