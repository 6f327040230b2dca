#include "ui/qt/chart_labels.h"

#include <algorithm>

namespace platform::ui::qt {
namespace {

constexpr double kGap = 3;  // between a label and its line, and between two labels

bool clear_of(const QRectF& box, const std::vector<QRectF>& taken) {
    QRectF spaced = box.adjusted(-kGap, 0, kGap, 0);
    return std::none_of(taken.begin(), taken.end(),
                        [&](const QRectF& t) { return spaced.intersects(t); });
}

}  // namespace

std::vector<std::optional<QRectF>> place_line_labels(const std::vector<double>& xs,
                                                     const std::vector<double>& widths, double left,
                                                     double right, double top, double row_height,
                                                     int rows) {
    std::vector<std::optional<QRectF>> out(xs.size());
    // The lines come from left to right, so a row is clear past the right end of its labels:
    // thousands of lines cost no more than a look at each row.
    std::vector<double> row_end(static_cast<std::size_t>(std::max(rows, 0)), left - kGap);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        double w = widths[i];
        for (std::size_t row = 0; row < row_end.size() && !out[i]; ++row) {
            double y = top + static_cast<double>(row) * row_height;
            for (double x : {xs[i] + kGap, xs[i] - kGap - w}) {
                QRectF box(x, y, w, row_height - 1);
                if (box.left() < std::max(left, row_end[row] + kGap) || box.right() > right)
                    continue;
                row_end[row] = box.right();
                out[i] = box;
                break;
            }
        }
    }
    return out;
}

std::vector<std::optional<QRectF>> place_level_labels(const std::vector<double>& ys,
                                                      const std::vector<QSizeF>& sizes,
                                                      const QRectF& plot) {
    std::vector<std::optional<QRectF>> out(ys.size());
    std::vector<QRectF> taken;
    auto crosses_a_line = [&](const QRectF& box) {
        return std::any_of(ys.begin(), ys.end(),
                           [&](double y) { return y >= box.top() - 1 && y <= box.bottom() + 1; });
    };
    for (std::size_t i = 0; i < ys.size(); ++i) {
        QSizeF s = sizes[i];
        double right = plot.right() - kGap - s.width(), left = plot.left() + kGap;
        double above = ys[i] - 2 - s.height(), below = ys[i] + 2;
        for (QPointF at : {QPointF(right, above), QPointF(right, below), QPointF(left, above),
                           QPointF(left, below)}) {
            QRectF box(at, s);
            if (!plot.contains(box) || crosses_a_line(box) || !clear_of(box, taken)) continue;
            taken.push_back(box);
            out[i] = box;
            break;
        }
    }
    return out;
}

}  // namespace platform::ui::qt
