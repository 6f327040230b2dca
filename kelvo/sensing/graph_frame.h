// What the temperature graph draws of its data for a stretch of time: the chart frame, with each
// curve taken at the coarsest resolution that still fills a pixel column and thinned to at most
// two points per column (the lowest and the highest), so that a redraw costs the same for a day
// of readings as for a minute and no peak is lost.
#pragma once

#include <optional>

#include "platform/ui/chart.h"
#include "sensing/graph_data.h"

struct GraphView {
    double window_ms = 5 * 60000.0;
    std::optional<double> end_x;  // the right edge; none: the newest reading (follows them)
};

platform::ui::ChartFrame BuildGraphFrame(const GraphData& data, const GraphView& view,
                                         int width_px);

// The right edge the view shows now.
double ViewEnd(const GraphData& data, const GraphView& view);

// The view of a whole log: from its first reading or marker to its last.
GraphView WholeLogView(const GraphData& data);

// The pieces of a curve in [x0, x1] (and the point either side of the piece it cuts, so the line
// enters the plot), at most two points per column of `columns` over that stretch: its lowest and
// its highest. Pieces that begin within one column become one stroke there, so that the pieces
// too are bounded by the width and not by the number of runs.
std::vector<std::vector<platform::ui::ChartPoint>> ThinCurve(const CurvePoints& c, double x0,
                                                             double x1, int columns);
