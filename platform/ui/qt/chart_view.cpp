#include "ui/qt/chart_view.h"

#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QPainter>
#include <QResizeEvent>
#include <QTimeZone>
#include <algorithm>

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

constexpr int kLaneHeight = 13;  // a line of the label font

// Ticks a round `step` apart (or a multiple of it, so that there are no more than a dozen).
int ticks(const ChartRange& range, double step) {
    double steps = (range.max - range.min) / step;
    while (steps > 11) steps /= 2;
    return std::max(2, static_cast<int>(steps + 0.5) + 1);
}

}  // namespace

ChartView::ChartView(std::shared_ptr<ChartModel> model, QWidget* parent)
    : QChartView(parent),
      model_(std::move(model)),
      chart_(new QChart),
      time_(new QDateTimeAxis),
      left_(new QValueAxis),
      right_(new QValueAxis) {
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
    setChart(chart_);
}

void ChartView::sync() {
    if (!model_ || !isVisible()) return;
    std::uint64_t revision = model_->revision();
    if (drawn_ && revision == revision_ && width_ == width()) return;
    revision_ = revision;
    width_ = width();
    drawn_ = true;
    // The plot is somewhat narrower than the control; a point per pixel of it is plenty.
    show_frame(model_->frame(std::max(1, width_)));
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

void ChartView::show_frame(ChartFrame frame) {
    time_->setRange(moment(frame.x_min), moment(std::max(frame.x_max, frame.x_min + 1000)));
    left_->setTitleText(to_qt(frame.left.title));
    left_->setRange(frame.left.min, frame.left.max);
    left_->setTickCount(ticks(frame.left, 10));
    right_->setTitleText(to_qt(frame.right.title));
    right_->setRange(frame.right.min, frame.right.max);
    right_->setTickCount(ticks(frame.right, 500));

    std::size_t used = 0;
    for (const ChartCurve& curve : frame.curves) {
        bool first = true;
        for (const auto& piece : curve.pieces) {
            QLineSeries* s = series_at(used++);
            QValueAxis* axis = curve.axis == ChartAxis::Left ? left_ : right_;
            QValueAxis* other = axis == left_ ? right_ : left_;
            if (s->attachedAxes().contains(other)) s->detachAxis(other);
            if (!s->attachedAxes().contains(axis)) s->attachAxis(axis);
            QPen pen(colour_of(curve.colour));
            pen.setWidth(2);
            if (curve.dashed) pen.setStyle(Qt::DashLine);
            s->setPen(pen);
            s->setName(to_qt(curve.name));
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(piece.size()));
            for (const ChartPoint& p : piece) points.append(QPointF(p.x, p.y));
            s->replace(points);
            s->setVisible(true);
            // One legend entry per curve, however many pieces it has.
            for (QLegendMarker* m : chart_->legend()->markers(s)) m->setVisible(first);
            first = false;
        }
    }
    for (std::size_t i = used; i < series_.size(); ++i) {
        series_[i]->clear();
        series_[i]->setVisible(false);
        for (QLegendMarker* m : chart_->legend()->markers(series_[i])) m->setVisible(false);
    }
    frame_ = std::move(frame);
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

void ChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (!drawn_) return;
    QRectF plot = chart_->plotArea();
    painter->save();
    painter->setClipRect(plot);
    QFontMetrics metrics(painter->font());

    // Spans: a light wash over the whole height, and a solid strip in their lane at the bottom.
    for (const ChartSpan& span : frame_.spans) {
        double x0 = std::max(to_plot(span.x0, 0, ChartAxis::Left).x(), plot.left());
        double x1 = std::min(to_plot(span.x1, 0, ChartAxis::Left).x(), plot.right());
        if (x1 < x0) continue;
        x1 = std::max(x1, x0 + 5);  // a span of one sample still shows
        painter->fillRect(QRectF(x0, plot.top(), x1 - x0, plot.height()),
                          colour_of(span.colour, 45));
        double y = plot.bottom() - (span.lane + 1) * kLaneHeight;
        painter->fillRect(QRectF(x0, y, x1 - x0, kLaneHeight - 1), colour_of(span.colour, 220));
    }
    // The lanes' names, once each.
    std::vector<int> named;
    for (const ChartSpan& span : frame_.spans) {
        if (span.label.empty() || std::count(named.begin(), named.end(), span.lane)) continue;
        named.push_back(span.lane);
        double y = plot.bottom() - span.lane * kLaneHeight - 1;
        painter->setPen(Qt::black);
        painter->drawText(QPointF(plot.left() + 2, y), to_qt(span.label));
    }
    // Levels: a line across with its label at the right end.
    for (const ChartLevel& level : frame_.levels) {
        double y = to_plot(frame_.x_min, level.y, level.axis).y();
        QPen pen(colour_of(level.colour));
        pen.setWidth(2);
        pen.setStyle(Qt::DashDotLine);
        painter->setPen(pen);
        painter->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        QString text = to_qt(level.label);
        painter->drawText(QPointF(plot.right() - metrics.horizontalAdvance(text) - 4, y - 3), text);
    }
    // Markers: a line down the plot, its label at the top in the first row where it does not
    // run into the label before it.
    constexpr int kLabelRows = 4;
    double row_end[kLabelRows];
    std::fill(std::begin(row_end), std::end(row_end), plot.left() - 1);
    for (const ChartMarker& marker : frame_.markers) {
        double x = to_plot(marker.x, 0, ChartAxis::Left).x();
        if (x < plot.left() || x > plot.right()) continue;
        QPen pen(colour_of(marker.colour));
        pen.setStyle(Qt::DashLine);
        painter->setPen(pen);
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        QString text = to_qt(marker.label);
        double width = metrics.horizontalAdvance(text) + 4;
        int row = 0;
        while (row + 1 < kLabelRows && row_end[row] >= x) ++row;
        row_end[row] = x + width;
        QRectF box(x + 1, plot.top() + 1 + row * (metrics.height() + 1), width, metrics.height());
        painter->fillRect(box, QColor(255, 255, 255, 200));
        painter->drawText(box, Qt::AlignCenter, text);
    }
    if (!frame_.note.empty()) {
        painter->setPen(Qt::darkGray);
        painter->drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, to_qt(frame_.note));
    }
    painter->restore();
}

}  // namespace platform::ui::qt
