// A chart control: the curves of its model's frames painted over a clock-time axis, one legend
// entry each, with the levels and markers over the plot and the spans in lanes above it. A frame
// is built again only when the model's revision moved or the width changed, and for new
// readings no sooner than its drawing stays within a small share of the GUI thread's time. A curve
// is one line series (for its legend entry) however many pieces it has, so a log of many runs costs
// no more widgets than a log of one.
#pragma once

#include <QChartView>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QValueAxis>
#include <memory>
#include <vector>

#include "platform/ui/chart.h"

namespace platform::ui::qt {

class ChartView : public QChartView {
    Q_OBJECT
public:
    ChartView(std::shared_ptr<ChartModel> model, QWidget* parent);

    void sync();  // draws a new frame when there is one
    const ChartFrame& shown_frame() const { return frame_; }

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void show_frame(ChartFrame frame);
    QLineSeries* series_at(std::size_t index);
    QPointF to_plot(double x, double y, ChartAxis axis) const;
    void draw_curves(QPainter* painter, const QRectF& plot) const;
    void draw_lanes(QPainter* painter, const QRectF& plot) const;
    void draw_levels(QPainter* painter, const QRectF& plot) const;
    void draw_markers(QPainter* painter, const QRectF& plot) const;
    int lane_height() const;
    int lanes_top_margin() const;  // room above the plot for the title, lanes and marker labels
    QFont title_font() const;
    int title_height() const;
    void draw_title(QPainter* painter) const;

    std::shared_ptr<ChartModel> model_;
    std::uint64_t revision_ = 0;
    bool drawn_ = false;
    QElapsedTimer clock_;
    qint64 draw_began_ms_ = -1;  // of a frame not painted yet
    qint64 build_ms_ = 0;
    qint64 next_draw_ms_ = 0;  // new readings are drawn from then on
    bool deferred_ = false;    // a sync is due at next_draw_ms_
    int width_ = 0;
    ChartFrame frame_;
    QChart* chart_;
    QDateTimeAxis* time_;
    QValueAxis* left_;
    QValueAxis* right_;
    std::vector<QLineSeries*> series_;  // one a curve, reused from frame to frame
};

}  // namespace platform::ui::qt
