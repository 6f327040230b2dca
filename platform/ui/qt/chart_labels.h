// Where a chart's labels go: each in a spot where it runs into no other label, no line and no
// edge; a label that finds no such spot is left out rather than drawn over something.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace platform::ui::qt {

// The labels of vertical lines at `xs` (from left to right), each `widths` wide, in `rows` rows of
// `row_height` from `top` down, within [left, right]: beside its line, to the right of it, else to
// its left.
std::vector<std::optional<QRectF>> place_line_labels(const std::vector<double>& xs,
                                                     const std::vector<double>& widths, double left,
                                                     double right, double top, double row_height,
                                                     int rows);

// The labels of horizontal lines at `ys` inside `plot`: at its right end just above the line,
// else just below it, else the same at the left end; clear of each other and of every line.
std::vector<std::optional<QRectF>> place_level_labels(const std::vector<double>& ys,
                                                      const std::vector<QSizeF>& sizes,
                                                      const QRectF& plot);

}  // namespace platform::ui::qt
