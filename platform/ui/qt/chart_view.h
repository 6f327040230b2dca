// A chart control: the curves of its model's frames as line series over a clock-time axis, with
// the levels, spans and markers painted over the plot. A frame is built again only when the
// model's revision moved or the width changed.
#pragma once

#include <QChartView>
#include <QDateTimeAxis>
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

private:
    void show_frame(ChartFrame frame);
    QLineSeries* series_at(std::size_t index);
    QPointF to_plot(double x, double y, ChartAxis axis) const;

    std::shared_ptr<ChartModel> model_;
    std::uint64_t revision_ = 0;
    bool drawn_ = false;
    int width_ = 0;
    ChartFrame frame_;
    QChart* chart_;
    QDateTimeAxis* time_;
    QValueAxis* left_;
    QValueAxis* right_;
    std::vector<QLineSeries*> series_;  // reused from frame to frame
};

}  // namespace platform::ui::qt
