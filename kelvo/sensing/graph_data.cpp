#include "sensing/graph_data.h"

#include <algorithm>
#include <cmath>

namespace {

void Append(CurvePoints& c, double x, float y) {
    c.x.push_back(x);
    c.y.push_back(y);
}

void ForgetPointsBefore(CurvePoints& curve, double x) {
    curve.kept_from = std::max(curve.kept_from, x);
    auto cut = static_cast<std::size_t>(std::lower_bound(curve.x.begin(), curve.x.end(), x) -
                                        curve.x.begin());
    if (cut == 0) return;
    curve.x.erase(curve.x.begin(), curve.x.begin() + static_cast<std::ptrdiff_t>(cut));
    curve.y.erase(curve.y.begin(), curve.y.begin() + static_cast<std::ptrdiff_t>(cut));
    // A piece cut at its front begins where the points now begin.
    std::vector<std::size_t> starts{0};
    for (std::size_t s : curve.starts)
        if (s > cut) starts.push_back(s - cut);
    curve.starts = curve.x.empty() ? std::vector<std::size_t>{} : starts;
}

void ForgetCoarseBefore(CoarsePoints& c, double x) {
    std::size_t before = c.x.size();
    ForgetPointsBefore(c, x);
    // A bucket that lost a point starts afresh with the next one.
    if (before - c.x.size() > before - c.in_bucket) c.in_bucket = 0, c.bucket = -1;
}

// Forgets the oldest points of one resolution now and then, not at every point: each cut moves
// what is kept, so it waits until a sixteenth of the kept time has grown old.
template <class Points, class Forget>
void TrimOld(Points& c, double newest, double keep_ms, Forget forget) {
    if (keep_ms == kKeepAll || c.x.empty()) return;
    if (c.x.front() < newest - keep_ms - keep_ms / 16) forget(c, newest - keep_ms);
}

void AddCoarse(CoarsePoints& c, double x, float y, bool begins) {
    double bucket = std::floor(x / c.bucket_ms);
    if (c.in_bucket > 0 && bucket == c.bucket) {
        if (y < c.low_y) c.low_x = x, c.low_y = y;
        if (y > c.high_y) c.high_x = x, c.high_y = y;
        c.x.resize(c.x.size() - c.in_bucket);
        c.y.resize(c.y.size() - c.in_bucket);
    } else {
        // Readings stopped and started again within one bucket are joined at this resolution.
        if (begins || c.starts.empty()) c.starts.push_back(c.x.size());
        c.bucket = bucket;
        c.low_x = c.high_x = x;
        c.low_y = c.high_y = y;
    }
    bool low_first = c.low_x <= c.high_x;
    Append(c, low_first ? c.low_x : c.high_x, low_first ? c.low_y : c.high_y);
    c.in_bucket = 1;
    if (c.low_x != c.high_x) {
        Append(c, low_first ? c.high_x : c.low_x, low_first ? c.high_y : c.low_y);
        c.in_bucket = 2;
    }
}

void ForgetCurveBefore(GraphCurve& c, double x) {
    ForgetPointsBefore(c, x);
    for (CoarsePoints& t : c.coarse) ForgetCoarseBefore(t, x);
    // The coarsest copy holds every bucket's extremes, so those of what is left are among them.
    const CurvePoints& all = c.coarse.back();
    auto [low, high] = std::minmax_element(all.y.begin(), all.y.end());
    c.low = all.y.empty() ? std::numeric_limits<float>::infinity() : *low;
    c.high = all.y.empty() ? -std::numeric_limits<float>::infinity() : *high;
}

// The data begins with its first reading or its first marker, whichever came first.
void NoteTime(GraphData& data, double x) {
    // Looks at the data before the new entry is counted, so callers run this ahead of raising
    // `samples` or adding the marker.
    bool empty = data.samples == 0 && data.markers.empty();
    data.first_x = empty ? x : std::min(data.first_x, x);
}

}  // namespace

void AddCurvePoint(GraphCurve& c, double x, double value, const GraphKeep& keep) {
    auto y = static_cast<float>(value);
    bool begins = c.broken || c.starts.empty();
    if (begins) c.starts.push_back(c.x.size());
    c.broken = false;
    Append(c, x, y);
    c.low = std::min(c.low, y);
    c.high = std::max(c.high, y);
    for (CoarsePoints& t : c.coarse) AddCoarse(t, x, y, begins);
    TrimOld(static_cast<CurvePoints&>(c), x, keep.every_ms, ForgetPointsBefore);
    for (std::size_t i = 0; i < kCoarseCount; ++i)
        TrimOld(c.coarse[i], x, keep.coarse_ms[i], ForgetCoarseBefore);
}

void AddReadings(GraphData& data, double x, const Readings& r) {
    std::size_t n = r.processors.size();
    if (data.dts.size() < n) data.dts.resize(n), data.mhz.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        const FeedProcessor& pr = r.processors[p];
        if (pr.dts_c) AddCurvePoint(data.dts[p], x, *pr.dts_c, data.keep);
        if (pr.mhz) AddCurvePoint(data.mhz[p], x, pr.mhz, data.keep);
        TrackSpan(data, SpanKind::ThermalMonitor, static_cast<int>(p), x, pr.thermal_monitor);
        TrackSpan(data, SpanKind::Modulation, static_cast<int>(p), x, pr.duty != 0);
    }
    if (data.zones.size() < r.zones.size()) data.zones.resize(r.zones.size());
    for (std::size_t k = 0; k < r.zones.size(); ++k) {
        const ZoneReading& z = r.zones[k];
        GraphZone& zone = data.zones[k];
        if (zone.name != z.name) zone.name = z.name;
        zone.passive_c = z.passive_c;
        zone.critical_c = z.critical_c;
        if (z.temp_c > 0) AddCurvePoint(zone.temp, x, z.temp_c, data.keep);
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
