// Icons and bitmaps of the resources are shapes; they are drawn here, scaled to the target.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QWidget>

#include "platform/ui/templates.h"

namespace platform::ui::qt {

void paint_picture(QPainter& painter, const Picture& picture, const QRectF& target);

// A window icon with the picture at the sizes window managers ask for.
QIcon picture_icon(const Picture& picture);

// A static picture control: the resource's picture stretched over the control.
class PictureWidget : public QWidget {
public:
    PictureWidget(const Picture* picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Picture* picture_;  // the resources outlive every window
};

}  // namespace platform::ui::qt
