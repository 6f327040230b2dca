/*
 * Draws pictures made of vector shapes into any rectangle. The painter is first mapped from the
 * target to the picture's own coordinate space, then the shapes are painted in list order, later
 * ones over earlier ones. Icons and the picture control both go through this one path, so a
 * picture looks the same in each apart from its scale.
 */
#include "ui/qt/picture_painter.h"

#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>

#include "ui/qt/dlu.h"
#include "ui/qt/fonts.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

QColor colour(const Rgb8& c) {
    return QColor(c.r, c.g, c.b);
}

// Sets both pen and brush for every shape, so nothing carries over from the one before. A missing
// pen or fill means no outline or no interior.
void set_tools(QPainter& painter, const Shape& shape) {
    if (shape.pen) {
        QPen pen(colour(*shape.pen));
        // The width is in picture units and scales with the picture; the minimum of 1 keeps out
        // zero, which Qt would draw as a one-pixel line at any scale.
        pen.setWidthF(std::max(1, shape.pen_width));
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(shape.fill ? QBrush(colour(*shape.fill)) : QBrush(Qt::NoBrush));
}

void paint_text(QPainter& painter, const Shape& shape) {
    // Points of the picture's own space, which is laid out at the system's 96 dots per inch.
    QFont font(host_face("Arial"));
    // Nine points become 9 * 96 / 72 = 12 units, which the painter's transform then scales like
    // the rest of the picture.
    font.setPixelSize(std::max(1, mul_div(shape.text_points, 96, 72)));
    font.setBold(shape.bold);
    painter.setFont(font);
    // Text uses the pen as its colour, and black without one, overriding the pen that set_tools
    // chose.
    painter.setPen(shape.pen ? colour(*shape.pen) : QColor(Qt::black));
    painter.drawText(QRectF(shape.x, shape.y, shape.w, shape.h), Qt::AlignCenter,
                     to_qt(shape.text));
}

void paint_shape(QPainter& painter, const Shape& shape) {
    QRectF box(shape.x, shape.y, shape.w, shape.h);
    set_tools(painter, shape);
    switch (shape.kind) {
        case Shape::Kind::Rect:
            painter.drawRect(box);
            break;
        // The radius is the smaller of half the short side and an eighth of the long one: 100 by
        // 40 gives min(20, 12.5) = 12.5, while 200 by 20 gives min(10, 25) = 10, fully round ends.
        case Shape::Kind::RoundRect: {
            // Corners as round as the short side allows, but no rounder than a capsule.
            double radius = std::min(std::min(box.width(), box.height()) / 2,
                                     std::max(box.width(), box.height()) / 8);
            painter.drawRoundedRect(box, radius, radius);
            break;
        }
        case Shape::Kind::Ellipse:
            painter.drawEllipse(box);
            break;
        case Shape::Kind::Line:
            // For a line, w and h are the offset from the start to the end point, not the size of
            // a box.
            painter.drawLine(QPointF(shape.x, shape.y),
                             QPointF(shape.x + shape.w, shape.y + shape.h));
            break;
        case Shape::Kind::Polygon: {
            QPolygonF polygon;
            for (auto [x, y] : shape.points) polygon << QPointF(x, y);
            painter.drawPolygon(polygon);
            break;
        }
        case Shape::Kind::Text:
            paint_text(painter, shape);
            break;
    }
}

}  // namespace

void paint_picture(QPainter& painter, const Picture& picture, const QRectF& target) {
    // An empty picture would make the scale below divide by zero.
    if (picture.width <= 0 || picture.height <= 0 || target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(target.topLeft());
    // Translating before scaling keeps the offset in target pixels. The axes scale separately, so
    // a 32 by 32 picture in a 64 by 32 target is stretched to double width.
    painter.scale(target.width() / picture.width, target.height() / picture.height);
    // Set after the transform, so the clip is in picture units and cuts off shapes that reach
    // beyond the picture's edge.
    painter.setClipRect(QRectF(0, 0, picture.width, picture.height));
    for (const Shape& shape : picture.shapes) paint_shape(painter, shape);
    painter.restore();
}

QIcon picture_icon(const Picture& picture) {
    QIcon icon;
    // Each size is drawn afresh from the shapes, which keeps edges sharper than shrinking one
    // bitmap would.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents, so it is cleared before the shapes go on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint_picture(painter, picture, QRectF(0, 0, size, size));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

PictureWidget::PictureWidget(const Picture* picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {}

void PictureWidget::paintEvent(QPaintEvent*) {
    // Without a picture the control stays blank but keeps its place in the layout.
    if (!picture_) return;
    QPainter painter(this);
    paint_picture(painter, *picture_, QRectF(rect()));
}

}  // namespace platform::ui::qt
