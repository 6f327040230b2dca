#include "ui/qt/chart_view.h"

#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QPainter>
#include <QResizeEvent>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "ui/qt/chart_labels.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

QColor colour_of(ChartColour c, int alpha = 255) {
    return QColor(c.r, c.g, c.b, alpha);
}

// Milliseconds of the frame's time axis as the moments a date-time axis shows: the labels are
// the clock times whatever the day.
QDateTime moment(double x) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x), QTimeZone::utc());
}

// Redraws for new readings take at most 1/150 of the time: with the rest the window does (its
// status line, the timer), the graph stays within a hundredth of the GUI thread.
constexpr qint64 kCostShare = 150;

// Lines two pixels wide while there are few curves; on a large machine's many, one pixel, which
// costs several times less to draw and crowds less.
QPen curve_pen(const ChartCurve& curve, std::size_t curves) {
    QPen pen(colour_of(curve.colour));
    pen.setWidth(curves <= 6 ? 2 : 1);
    if (curve.dashed) pen.setStyle(Qt::DashLine);
    return pen;
}

// Ticks a round `step` apart (or a multiple of it, so that there are no more than a dozen).
int ticks(const ChartRange& range, double step) {
    double steps = (range.max - range.min) / step;
    while (steps > 11) steps /= 2;
    return std::max(2, static_cast<int>(steps + 0.5) + 1);
}

}  // namespace

ChartView::ChartView(std::shared_ptr<ChartModel> model, QWidget* parent)
    // Made with its chart: a view made without one makes a chart of its own, which a later
    // setChart() would leave to its caller to delete.
    : QChartView(new QChart, parent),
      model_(std::move(model)),
      chart_(chart()),
      time_(new QDateTimeAxis),
      left_(new QValueAxis),
      right_(new QValueAxis) {
    clock_.start();
    setRenderHint(QPainter::Antialiasing, false);  // thousands of points: crisp and cheap
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->setBackgroundRoundness(0);
    time_->setFormat("HH:mm:ss");
    time_->setRange(moment(0),
                    moment(60000));  // a date-time axis first laid out without a range never draws
    time_->setTickCount(7);
    for (QValueAxis* axis : {left_, right_}) {
        axis->setLabelFormat("%d");
        axis->setTickCount(7);
    }
    right_->setGridLineVisible(false);  // the temperatures' grid is the plot's
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(left_, Qt::AlignLeft);
    chart_->addAxis(right_, Qt::AlignRight);
}

void ChartView::sync() {
    if (!model_ || !isVisible()) return;
    std::uint64_t revision = model_->revision();
    if (drawn_ && revision == revision_ && width_ == width()) return;
    // New readings wait until the last redraw's cost is a small share of the time since it began;
    // a new width or what the user asked for is drawn at once.
    bool asked = !drawn_ || width_ != width() || model_->urgent_revision() > revision_;
    qint64 now = clock_.elapsed();
    if (!asked && now < next_draw_ms_) {
        if (!deferred_) {
            deferred_ = true;
            QTimer::singleShot(static_cast<int>(next_draw_ms_ - now), this, [this] {
                deferred_ = false;
                sync();
            });
        }
        return;
    }
    revision_ = revision;
    width_ = width();
    drawn_ = true;
    draw_began_ms_ = now;
    // The plot is somewhat narrower than the control; a point per pixel of it is plenty.
    show_frame(model_->frame(std::max(1, width_)));
    build_ms_ = clock_.elapsed() - now;
}

void ChartView::paintEvent(QPaintEvent* event) {
    qint64 began = clock_.elapsed();
    QChartView::paintEvent(event);
    if (draw_began_ms_ >= 0) {
        qint64 cost = build_ms_ + clock_.elapsed() - began;
        next_draw_ms_ = draw_began_ms_ + cost * kCostShare;
        draw_began_ms_ = -1;
    }
}

void ChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    if (drawn_) sync();
}

QLineSeries* ChartView::series_at(std::size_t index) {
    while (series_.size() <= index) {
        auto* s = new QLineSeries;
        s->setUseOpenGL(false);
        chart_->addSeries(s);
        s->attachAxis(time_);
        series_.push_back(s);
    }
    return series_[index];
}

// A lane is a line of the label font high, narrower when there are many (a large machine that
// throttles everywhere), so that the lanes never take more than a few lines.
int ChartView::lane_height() const {
    int line = QFontMetrics(font()).height();
    return frame_.lanes <= 4 ? line : std::max(3, 4 * line / frame_.lanes);
}

int ChartView::lanes_top_margin() const {
    QFontMetrics metrics(font());
    return title_height() + frame_.label_rows * (metrics.height() + 1) +
           frame_.lanes * lane_height() + metrics.height() / 2 + 4;
}

QFont ChartView::title_font() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

int ChartView::title_height() const {
    return frame_.title.empty() ? 0 : QFontMetrics(title_font()).height() + 6;
}

// The title across the top, above the marker labels; elided when the picture is narrow.
void ChartView::draw_title(QPainter* painter) const {
    if (frame_.title.empty()) return;
    painter->save();
    painter->setFont(title_font());
    painter->setPen(Qt::black);
    QFontMetrics metrics(painter->font());
    QRect row(4, 5, width() - 8, metrics.height());
    painter->drawText(row, Qt::AlignCenter,
                      metrics.elidedText(to_qt(frame_.title), Qt::ElideMiddle, row.width()));
    painter->restore();
}

void ChartView::show_frame(ChartFrame frame) {
    time_->setRange(moment(frame.x_min), moment(std::max(frame.x_max, frame.x_min + 1000)));
    left_->setTitleText(to_qt(frame.left.title));
    left_->setRange(frame.left.min, frame.left.max);
    left_->setTickCount(ticks(frame.left, 10));
    right_->setTitleText(to_qt(frame.right.title));
    right_->setRange(frame.right.min, frame.right.max);
    right_->setTickCount(ticks(frame.right, 500));

    // The series carry the legend; the curves themselves are painted with the foreground.
    std::size_t used = 0;
    for (const ChartCurve& curve : frame.curves) {
        QLineSeries* s = series_at(used++);
        QValueAxis* axis = curve.axis == ChartAxis::Left ? left_ : right_;
        QValueAxis* other = axis == left_ ? right_ : left_;
        if (s->attachedAxes().contains(other)) s->detachAxis(other);
        if (!s->attachedAxes().contains(axis)) s->attachAxis(axis);
        s->setPen(curve_pen(curve, frame.curves.size()));
        s->setName(to_qt(curve.name));
        s->setVisible(true);
        for (QLegendMarker* m : chart_->legend()->markers(s)) m->setVisible(true);
    }
    for (std::size_t i = used; i < series_.size(); ++i) {
        series_[i]->setVisible(false);
        for (QLegendMarker* m : chart_->legend()->markers(series_[i])) m->setVisible(false);
    }
    frame_ = std::move(frame);
    QMargins margins(4, lanes_top_margin(), 4, 4);
    if (chart_->margins() != margins) chart_->setMargins(margins);
    // The axes and the legend are laid out for the new frame now, not at the next event: a
    // picture taken right after a new frame shows its labels whole.
    if (QGraphicsLayout* layout = chart_->layout()) layout->activate();
    viewport()->update();
}

QPointF ChartView::to_plot(double x, double y, ChartAxis axis) const {
    QRectF plot = chart_->plotArea();
    const ChartRange& range = axis == ChartAxis::Left ? frame_.left : frame_.right;
    double xs =
        frame_.x_max > frame_.x_min ? (x - frame_.x_min) / (frame_.x_max - frame_.x_min) : 0;
    double ys = range.max > range.min ? (y - range.min) / (range.max - range.min) : 0;
    return {plot.left() + xs * plot.width(), plot.bottom() - ys * plot.height()};
}

void ChartView::draw_curves(QPainter* painter, const QRectF& plot) const {
    painter->save();
    painter->setClipRect(plot);
    painter->setRenderHint(QPainter::Antialiasing, false);  // thousands of points: crisp and cheap
    std::vector<QPointF> points;
    for (const ChartCurve& curve : frame_.curves) {
        QPen pen = curve_pen(curve, frame_.curves.size());
        painter->setPen(pen);
        for (const auto& piece : curve.pieces) {
            points.clear();
            for (const ChartPoint& p : piece) points.push_back(to_plot(p.x, p.y, curve.axis));
            if (points.size() == 1) {
                // A piece of one reading (a run of one row) shows as a dot.
                painter->fillRect(
                    QRectF(points[0] - QPointF(1, 1), QSizeF(pen.width() + 1, pen.width() + 1)),
                    pen.color());
            } else if (!points.empty()) {
                painter->drawPolyline(points.data(), static_cast<int>(points.size()));
            }
        }
    }
    painter->restore();
}

// The spans in their lanes above the plot (lane 0 nearest to it), each lane named at its left.
void ChartView::draw_lanes(QPainter* painter, const QRectF& plot) const {
    QFontMetrics metrics(painter->font());
    const int lane_px = lane_height();
    double bottom = plot.top() - metrics.height() / 2 - 1;
    auto lane_top = [&](int lane) { return bottom - (lane + 1) * lane_px; };
    if (frame_.lanes > 0) {
        painter->fillRect(
            QRectF(plot.left(), lane_top(frame_.lanes - 1), plot.width(), frame_.lanes * lane_px),
            QColor(245, 245, 245));
    }
    for (const ChartSpan& span : frame_.spans) {
        double x0 = std::max(to_plot(span.x0, 0, ChartAxis::Left).x(), plot.left());
        double x1 = std::min(to_plot(span.x1, 0, ChartAxis::Left).x(), plot.right());
        if (x1 < x0) continue;
        // A span of one sample still shows, at the right edge too (where the newest is).
        if (x1 - x0 < 3) {
            x1 = std::min(x0 + 3, plot.right());
            x0 = std::max(plot.left(), x1 - 3);
        }
        painter->fillRect(QRectF(x0, lane_top(span.lane) + 1, x1 - x0, lane_px - 2),
                          colour_of(span.colour));
    }
    std::vector<int> named;
    painter->setPen(Qt::black);
    for (const ChartSpan& span : frame_.spans) {
        if (lane_px < metrics.height() - 2) break;  // no room for the names
        if (span.label.empty() || std::count(named.begin(), named.end(), span.lane)) continue;
        named.push_back(span.lane);
        QString text = to_qt(span.label);
        double width = metrics.horizontalAdvance(text);
        QRectF box(std::max(1.0, plot.left() - 4 - width), lane_top(span.lane), width, lane_px);
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// Levels: a line across the plot, its label beside it where it covers no other label or line.
void ChartView::draw_levels(QPainter* painter, const QRectF& plot) const {
    QFontMetrics metrics(painter->font());
    std::vector<double> ys;
    std::vector<QSizeF> sizes;
    for (const ChartLevel& level : frame_.levels) {
        ys.push_back(to_plot(frame_.x_min, level.y, level.axis).y());
        sizes.emplace_back(metrics.horizontalAdvance(to_qt(level.label)) + 4, metrics.height());
    }
    auto boxes = place_level_labels(ys, sizes, plot);
    painter->save();
    painter->setClipRect(plot);
    for (std::size_t i = 0; i < frame_.levels.size(); ++i) {
        QPen pen(colour_of(frame_.levels[i].colour));
        pen.setWidth(2);
        pen.setStyle(Qt::DashDotLine);
        painter->setPen(pen);
        painter->drawLine(QPointF(plot.left(), ys[i]), QPointF(plot.right(), ys[i]));
    }
    for (std::size_t i = 0; i < frame_.levels.size(); ++i) {
        if (!boxes[i]) continue;
        painter->fillRect(*boxes[i], QColor(255, 255, 255, 210));
        painter->setPen(colour_of(frame_.levels[i].colour));
        painter->drawText(*boxes[i], Qt::AlignCenter, to_qt(frame_.levels[i].label));
    }
    painter->restore();
}

// Markers: a line down through the lanes and the plot, its label in a row above the lanes.
void ChartView::draw_markers(QPainter* painter, const QRectF& plot) const {
    QFontMetrics metrics(painter->font());
    double row_height = metrics.height() + 1;
    double lanes_top = plot.top() - metrics.height() / 2 - 1 - frame_.lanes * lane_height();
    double labels_top = lanes_top - frame_.label_rows * row_height;
    std::vector<const ChartMarker*> shown;
    std::vector<double> xs, widths;
    int last_column = std::numeric_limits<int>::min();
    ChartColour last_colour;
    for (const ChartMarker& marker : frame_.markers) {
        double x = to_plot(marker.x, 0, ChartAxis::Left).x();
        // Markers of one kind closer than a pixel are one line (a log of many short runs).
        if (x < plot.left() || x > plot.right()) continue;
        if (static_cast<int>(x) == last_column && marker.colour == last_colour) continue;
        last_column = static_cast<int>(x);
        last_colour = marker.colour;
        shown.push_back(&marker);
        xs.push_back(x);
        widths.push_back(metrics.horizontalAdvance(to_qt(marker.label)) + 2);
    }
    auto boxes =
        place_line_labels(xs, widths, 1, width() - 2, labels_top, row_height, frame_.label_rows);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QPen pen(colour_of(shown[i]->colour));
        pen.setStyle(Qt::DashLine);
        painter->setPen(pen);
        painter->drawLine(QPointF(xs[i], lanes_top), QPointF(xs[i], plot.bottom()));
        if (boxes[i]) painter->drawText(*boxes[i], Qt::AlignCenter, to_qt(shown[i]->label));
    }
}

void ChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (!drawn_) return;
    QRectF plot = chart_->plotArea();
    painter->save();
    draw_title(painter);
    draw_lanes(painter, plot);
    draw_curves(painter, plot);
    draw_levels(painter, plot);
    draw_markers(painter, plot);
    if (!frame_.note.empty()) {
        painter->setPen(Qt::darkGray);
        painter->drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, to_qt(frame_.note));
    }
    painter->restore();
}

}  // namespace platform::ui::qt
