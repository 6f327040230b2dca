/*
 * Turns graph data and a view into a drawable frame: thinned curve pieces, level lines, throttle
 * lanes, markers, two axes and a note. BuildGraphFrame settles the visible stretch through
 * ViewEnd, then passes each curve to AddCurve, which thins it piece by piece with ThinPiece. Axis
 * ranges and lanes come from all the data kept, not just the visible part. The data is only read,
 * and no state is held between calls.
 */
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

// Two colours, reused by processor number: processor 2 gets that of processor 0. The count passed
// to Cycled must match the table.
constexpr ChartColour kDtsColour[] = {{200, 0, 0}, {230, 120, 0}};
constexpr ChartColour kMhzColour[] = {{0, 120, 0}, {90, 170, 60}};
constexpr ChartColour kZoneColour{0, 70, 200};
constexpr ChartColour kTjMaxColour{140, 0, 0};
constexpr ChartColour kPassiveColour{200, 150, 0};
constexpr ChartColour kCriticalColour{170, 0, 170};
constexpr ChartColour kThermalMonitorColour{230, 40, 40};
constexpr ChartColour kModulationColour{0, 170, 190};
// Indexed by MarkKind, so a new kind needs its colour here at the same position.
constexpr ChartColour kMarkColour[] = {{0, 130, 0}, {110, 110, 110}, {210, 0, 0}, {60, 60, 160}};

ChartColour Cycled(const ChartColour* colours, std::size_t count, std::size_t index) {
    return colours[index % count];
}

void AddCurve(ChartFrame& frame, const GraphCurve& curve, std::string name, ChartColour colour,
              ChartAxis axis, bool dashed, double x0, double x1, int columns) {
    ChartCurve out{std::move(name), colour, axis, dashed, {}};
    for (std::size_t i = 0; i < curve.starts.size(); ++i) {
        std::size_t begin = curve.starts[i];
        // A piece runs up to the next one's start, the last one to the end of the points: starts
        // {0, 4} over 10 points give 0 to 4 and 4 to 10, ends excluded.
        std::size_t end = i + 1 < curve.starts.size() ? curve.starts[i + 1] : curve.x.size();
        auto points = ThinPiece(curve.x, curve.y, begin, end, x0, x1, columns);
        if (!points.empty()) out.pieces.push_back(std::move(points));
    }
    // A curve without a visible piece is left out, which BuildGraphFrame relies on for its note.
    if (!out.pieces.empty()) frame.curves.push_back(std::move(out));
}

// The extremes of a curve over all its points: the axes stay put while scrolling.
double HighestOf(const GraphCurve& c, double high) {
    return c.y.empty()
               ? high
               : std::max(high, static_cast<double>(*std::max_element(c.y.begin(), c.y.end())));
}

double LowestOf(const GraphCurve& c, double low) {
    return c.y.empty()
               ? low
               : std::min(low, static_cast<double>(*std::min_element(c.y.begin(), c.y.end())));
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

// Returns the visible points of one piece, reduced to about two per column. `begin` and `end`
// bound the piece, `end` excluded, and x must be increasing there for the binary searches.
std::vector<ChartPoint> ThinPiece(const std::vector<double>& x, const std::vector<float>& y,
                                  std::size_t begin, std::size_t end, double x0, double x1,
                                  int columns) {
    std::vector<ChartPoint> out;
    auto first = std::lower_bound(x.begin() + static_cast<std::ptrdiff_t>(begin),
                                  x.begin() + static_cast<std::ptrdiff_t>(end), x0);
    auto last = std::upper_bound(first, x.begin() + static_cast<std::ptrdiff_t>(end), x1);
    std::size_t lo = static_cast<std::size_t>(first - x.begin()),
                hi = static_cast<std::size_t>(last - x.begin());
    // The points either side enter the plot from its edges; with none inside, only a line
    // crossing the whole stretch shows.
    bool before = lo > begin, after = hi < end;
    if (lo == hi && !(before && after)) return out;
    if (before) --lo;
    if (after) ++hi;
    columns = std::max(columns, 1);
    // Thinning starts only above two points per column: at 600 columns, up to 1200 points go out
    // unchanged.
    if (hi - lo <= 2 * static_cast<std::size_t>(columns)) {
        for (std::size_t i = lo; i < hi; ++i) out.push_back({x[i], y[i]});
        return out;
    }
    // Per column its lowest and highest point, in the order they came.
    const double width = (x1 - x0) / columns;
    std::size_t i = lo;
    while (i < hi) {
        // Over 60000 ms and 600 columns a column is 100 ms wide, so a point 250 ms in falls in
        // column 2. The point before the left edge gets a negative column and is therefore kept by
        // itself.
        double column = std::floor((x[i] - x0) / width);
        std::size_t low = i, high = i, j = i;
        for (; j < hi && std::floor((x[j] - x0) / width) == column; ++j) {
            if (y[j] < y[low]) low = j;
            if (y[j] > y[high]) high = j;
        }
        // Index order is time order, so a short spike survives with its rise and fall in sequence;
        // a flat column or a single point gives one point.
        std::size_t a = std::min(low, high), b = std::max(low, high);
        out.push_back({x[a], y[a]});
        if (b != a) out.push_back({x[b], y[b]});
        i = j;
    }
    return out;
}

// Live, with the first reading at 0, the last at 20000 and a window of 60000, the end is 60000; a
// held end is returned as it is.
double ViewEnd(const GraphData& data, const GraphView& view) {
    if (view.end_x) return *view.end_x;
    // Until a window's worth has come the readings fill it from the left.
    return std::max(data.last_x, data.first_x + view.window_ms);
}

ChartFrame BuildGraphFrame(const GraphData& data, const GraphView& view, int width_px) {
    ChartFrame frame;
    frame.x_max = ViewEnd(data, view);
    frame.x_min = frame.x_max - view.window_ms;
    const double x0 = frame.x_min, x1 = frame.x_max;
    for (std::size_t p = 0; p < data.dts.size(); ++p)
        AddCurve(frame, data.dts[p], FormatText("DTS %d", static_cast<int>(p)),
                 Cycled(kDtsColour, 2, p), ChartAxis::Left, false, x0, x1, width_px);
    // An index of -1 or beyond the zones yields no zone, and its curve, trip levels and share of
    // the axis range are all skipped.
    const GraphZone* zone =
        data.selected_zone >= 0 && static_cast<std::size_t>(data.selected_zone) < data.zones.size()
            ? &data.zones[static_cast<std::size_t>(data.selected_zone)]
            : nullptr;
    if (zone)
        AddCurve(frame, zone->temp, zone->name, kZoneColour, ChartAxis::Left, false, x0, x1,
                 width_px);
    for (std::size_t p = 0; p < data.mhz.size(); ++p)
        AddCurve(frame, data.mhz[p], FormatText("MHz %d", static_cast<int>(p)),
                 Cycled(kMhzColour, 2, p), ChartAxis::Right, true, x0, x1, width_px);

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
                // Gives labels such as "TjMax 100°C, CRT 100°C". After the erase the next level
                // sits at j, so j stays.
                frame.levels[i].label += ", " + frame.levels[j].label;
                frame.levels.erase(frame.levels.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
    // A lowest reading of 47 still starts the axis at 20, and a highest of 100 gives 105, rounded
    // up to 110.
    frame.left = {"°C", RoundDown(low, 10), RoundUp(high + 5, 10)};
    // 2400 MHz with 15% headroom is 2760, rounded up to 3000; the minimum of 1000 gives the axis a
    // height with no readings.
    frame.right = {"MHz", 0, std::max(1000.0, RoundUp(mhz * 1.15, 500))};

    // A lane per kind and processor that has a span anywhere, so lanes stay put while scrolling.
    std::vector<std::pair<SpanKind, int>> lanes;
    for (const GraphSpan& s : data.spans)
        if (std::find(lanes.begin(), lanes.end(), std::pair{s.kind, s.processor}) == lanes.end())
            lanes.emplace_back(s.kind, s.processor);
    // Sorted by kind, then processor, so lane order does not depend on which span came first; -1
    // leads its kind.
    std::sort(lanes.begin(), lanes.end());
    frame.lanes = static_cast<int>(lanes.size());
    for (const GraphSpan& s : data.spans) {
        // A span that touches the view is kept with its full ends, not cut to the edges.
        if (s.x1 < x0 || s.x0 > x1) continue;
        int lane = static_cast<int>(
            std::find(lanes.begin(), lanes.end(), std::pair{s.kind, s.processor}) - lanes.begin());
        frame.spans.push_back(
            {s.x0, s.x1,
             s.kind == SpanKind::ThermalMonitor ? kThermalMonitorColour : kModulationColour, lane,
             SpanLabel(s.kind, s.processor)});
    }
    for (const GraphMarker& m : data.markers)
        if (m.x >= x0 && m.x <= x1)
            frame.markers.push_back({m.x, m.label, kMarkColour[static_cast<int>(m.kind)]});

    // Samples are tested first, as data without readings has no curves either.
    if (data.samples == 0)
        frame.note = "No readings yet: start the monitor or a workload test, or open a CSV log.";
    else if (frame.curves.empty())
        frame.note = "No readings in this stretch of time.";
    return frame;
}
