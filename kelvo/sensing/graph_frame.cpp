#include "sensing/graph_frame.h"

#include <algorithm>
#include <cmath>

#include "shared/text_format.h"

namespace {

using platform::ui::ChartAxis;
using platform::ui::ChartColour;
using platform::ui::ChartCurve;
using platform::ui::ChartFrame;
using platform::ui::ChartPoint;

// One hue per processor, its sensor solid and its frequency dashed, from a palette whose hues
// stay apart for colour-blind eyes (and no two of them both warm: an orange beside the
// vermillion read as one); the thresholds in greys, so that none passes for a curve.
constexpr ChartColour kProcessorColour[] = {
    {0, 114, 178}, {213, 94, 0}, {0, 158, 115}, {106, 61, 154}};
constexpr ChartColour kZoneColour{204, 121, 167};  // a hue of no processor's
constexpr ChartColour kTjMaxColour{70, 70, 70};
constexpr ChartColour kPassiveColour{150, 150, 150};
constexpr ChartColour kCriticalColour{110, 110, 110};
constexpr ChartColour kThermalMonitorColour{170, 51, 119};
constexpr ChartColour kModulationColour{204, 187, 68};
constexpr ChartColour kMarkColour[] = {
    {34, 136, 51}, {120, 120, 120}, {204, 51, 17}, {51, 34, 136}, {51, 187, 238}};

constexpr int kMarkerLabelRows = 3;

ChartColour ProcessorColour(std::size_t processor) {
    return kProcessorColour[processor % std::size(kProcessorColour)];
}

// The frequency in a lighter shade of its processor's hue, behind the temperatures.
ChartColour FrequencyColour(std::size_t processor) {
    ChartColour c = ProcessorColour(processor);
    auto lighter = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) * 2 / 5); };
    return {lighter(c.r), lighter(c.g), lighter(c.b)};
}

// The resolution a view draws a curve at: the coarsest whose buckets are no wider than a pixel
// column, or a coarser one when the finer ones have forgotten the view's left edge.
const CurvePoints& ResolutionFor(const GraphCurve& c, double x0, double column_ms) {
    auto at = [&](std::size_t i) -> const CurvePoints& {
        return i == 0 ? static_cast<const CurvePoints&>(c) : c.coarse[i - 1];
    };
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < kCoarseCount; ++i)
        if (c.coarse[i].bucket_ms <= column_ms) chosen = i + 1;
    while (chosen < kCoarseCount && at(chosen).kept_from > x0) ++chosen;
    return at(chosen);
}

void AddCurve(ChartFrame& frame, const GraphCurve& curve, std::string name, ChartColour colour,
              ChartAxis axis, bool dashed, double x0, double x1, int columns) {
    const CurvePoints& points = ResolutionFor(curve, x0, (x1 - x0) / std::max(columns, 1));
    ChartCurve out{std::move(name), colour, axis, dashed, ThinCurve(points, x0, x1, columns)};
    if (!out.pieces.empty()) frame.curves.push_back(std::move(out));
}

// The extremes of a curve over all its points: the axes stay put while scrolling.
double HighestOf(const GraphCurve& c, double high) {
    return c.y.empty() && c.coarse.back().y.empty() ? high
                                                    : std::max(high, static_cast<double>(c.high));
}

double LowestOf(const GraphCurve& c, double low) {
    return c.y.empty() && c.coarse.back().y.empty() ? low
                                                    : std::min(low, static_cast<double>(c.low));
}

double RoundUp(double v, double step) {
    return std::ceil(v / step) * step;
}
double RoundDown(double v, double step) {
    return std::floor(v / step) * step;
}

std::string SpanLabel(SpanKind kind, int processor) {
    const char* name = kind == SpanKind::ThermalMonitor ? "TM" : "Mod";
    return processor < 0 ? name : FormatText("%s %d", name, processor);
}

}  // namespace

std::vector<std::vector<ChartPoint>> ThinCurve(const CurvePoints& c, double x0, double x1,
                                               int columns) {
    std::vector<std::vector<ChartPoint>> out;
    const std::vector<double>& x = c.x;
    const std::vector<float>& y = c.y;
    const std::size_t n = x.size();
    auto begins = [&](std::size_t i) {
        return std::binary_search(c.starts.begin(), c.starts.end(), i);
    };
    std::size_t lo = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), x0) - x.begin());
    std::size_t hi = static_cast<std::size_t>(
        std::upper_bound(x.begin() + static_cast<std::ptrdiff_t>(lo), x.end(), x1) - x.begin());
    // The points either side of the same piece enter the plot from its edges; with none inside,
    // only a line crossing the whole stretch shows.
    bool before = lo > 0 && lo < n && !begins(lo), after = hi < n && hi > 0 && !begins(hi);
    if (lo == hi && !(before && after)) return out;
    if (before) --lo;
    if (after) ++hi;
    columns = std::max(columns, 1);
    const bool every = hi - lo <= 2 * static_cast<std::size_t>(columns);
    double width = (x1 - x0) / columns;
    if (!(width > 0)) width = 1;
    // Columns lie at multiples of their width, so that a view that moves on keeps its columns.
    auto column_of = [&](std::size_t i) { return std::floor(x[i] / width); };
    auto next = std::upper_bound(c.starts.begin(), c.starts.end(), lo);
    for (std::size_t i = lo; i < hi;) {
        bool new_piece = out.empty() || begins(i);
        std::size_t j = i + 1, low = i, high = i;
        if (!every)
            for (double column = column_of(i); j < hi && column_of(j) == column; ++j) {
                if (y[j] < y[low]) low = j;
                if (y[j] > y[high]) high = j;
            }
        while (next != c.starts.end() && *next <= i) ++next;
        // Pieces that begin within a column are one stroke from its lowest to its highest:
        // however many runs a column holds, it costs two points.
        if (next != c.starts.end() && *next < j) new_piece = true;
        if (new_piece) out.emplace_back();
        std::size_t a = std::min(low, high), b = std::max(low, high);
        out.back().push_back({x[a], y[a]});
        if (b != a) out.back().push_back({x[b], y[b]});
        i = j;
    }
    return out;
}

double ViewEnd(const GraphData& data, const GraphView& view) {
    if (view.end_x) return *view.end_x;
    // The newest reading (or marker) stays at the right edge: the view scrolls as they come,
    // from the first one on.
    double newest = data.samples ? data.last_x : data.first_x;
    if (!data.markers.empty()) newest = std::max(newest, data.markers.back().x);
    return newest;
}

GraphView WholeLogView(const GraphData& data) {
    // To the last marker too: a run's end is marked after its last reading.
    return {std::max(1000.0, ViewEnd(data, GraphView{}) - data.first_x), std::nullopt};
}

ChartFrame BuildGraphFrame(const GraphData& data, const GraphView& view, int width_px) {
    ChartFrame frame;
    frame.x_max = ViewEnd(data, view);
    frame.x_min = frame.x_max - view.window_ms;
    const double x0 = frame.x_min, x1 = frame.x_max;
    for (std::size_t p = 0; p < data.dts.size(); ++p)
        AddCurve(frame, data.dts[p], FormatText("DTS %d", static_cast<int>(p)), ProcessorColour(p),
                 ChartAxis::Left, false, x0, x1, width_px);
    const GraphZone* zone =
        data.selected_zone >= 0 && static_cast<std::size_t>(data.selected_zone) < data.zones.size()
            ? &data.zones[static_cast<std::size_t>(data.selected_zone)]
            : nullptr;
    if (zone)
        AddCurve(frame, zone->temp, zone->name, kZoneColour, ChartAxis::Left, false, x0, x1,
                 width_px);
    for (std::size_t p = 0; p < data.mhz.size(); ++p)
        AddCurve(frame, data.mhz[p], FormatText("MHz %d", static_cast<int>(p)), FrequencyColour(p),
                 ChartAxis::Right, true, x0, x1, width_px);

    double high = 0, low = 20, mhz = 0;
    for (const GraphCurve& c : data.dts) high = HighestOf(c, high), low = LowestOf(c, low);
    if (zone) high = HighestOf(zone->temp, high), low = LowestOf(zone->temp, low);
    for (const GraphCurve& c : data.mhz) mhz = HighestOf(c, mhz);
    if (data.tjmax_c > 0) {
        frame.levels.push_back({FormatText("TjMax %d°C", data.tjmax_c),
                                static_cast<double>(data.tjmax_c), kTjMaxColour});
        high = std::max(high, static_cast<double>(data.tjmax_c));
    }
    if (zone && zone->passive_c > 0)
        frame.levels.push_back({FormatText("PSV %d°C", static_cast<int>(zone->passive_c)),
                                zone->passive_c, kPassiveColour});
    if (zone && zone->critical_c > 0) {
        frame.levels.push_back({FormatText("CRT %d°C", static_cast<int>(zone->critical_c)),
                                zone->critical_c, kCriticalColour});
        high = std::max(high, zone->critical_c);
    }
    // Levels at one temperature share a line (TjMax is often the critical trip point too).
    for (std::size_t i = 0; i < frame.levels.size(); ++i)
        for (std::size_t j = i + 1; j < frame.levels.size();)
            if (frame.levels[j].y == frame.levels[i].y) {
                frame.levels[i].label += ", " + frame.levels[j].label;
                frame.levels.erase(frame.levels.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
    frame.left = {"°C", RoundDown(low, 10), RoundUp(high + 5, 10)};
    frame.right = {"MHz", 0, std::max(1000.0, RoundUp(mhz * 1.15, 500))};

    // A lane per kind and processor that has a span anywhere, so lanes stay put while scrolling.
    std::vector<std::pair<SpanKind, int>> lanes;
    for (const GraphSpan& s : data.spans)
        if (std::find(lanes.begin(), lanes.end(), std::pair{s.kind, s.processor}) == lanes.end())
            lanes.emplace_back(s.kind, s.processor);
    std::sort(lanes.begin(), lanes.end());
    frame.lanes = static_cast<int>(lanes.size());
    for (const GraphSpan& s : data.spans) {
        if (s.x1 < x0 || s.x0 > x1) continue;
        int lane = static_cast<int>(
            std::find(lanes.begin(), lanes.end(), std::pair{s.kind, s.processor}) - lanes.begin());
        frame.spans.push_back(
            {s.x0, s.x1,
             s.kind == SpanKind::ThermalMonitor ? kThermalMonitorColour : kModulationColour, lane,
             SpanLabel(s.kind, s.processor)});
    }
    // Rows for the markers' labels when there are markers anywhere, so the plot stays put.
    frame.label_rows = data.markers.empty() ? 0 : kMarkerLabelRows;
    for (const GraphMarker& m : data.markers)
        if (m.x >= x0 && m.x <= x1)
            frame.markers.push_back({m.x, m.label, kMarkColour[static_cast<int>(m.kind)]});

    if (data.samples == 0)
        frame.note = "No readings yet: start the monitor or a workload test, or open a CSV log.";
    else if (frame.curves.empty())
        frame.note = "No readings in this stretch of time.";
    return frame;
}
