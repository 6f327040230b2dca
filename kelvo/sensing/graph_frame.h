// What the temperature graph draws of its data for a stretch of time: the chart frame, with each
// curve thinned to at most two points per pixel column (the lowest and the highest), so that a
// redraw costs the same for an hour of readings as for a minute and no peak is lost.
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

// The points of x/y in [x0, x1] (and one either side, so the line enters the plot), at most two
// per column of `columns` over that stretch.
std::vector<platform::ui::ChartPoint> ThinPiece(const std::vector<double>& x,
                                                const std::vector<float>& y, std::size_t begin,
                                                std::size_t end, double x0, double x1, int columns);
