#include "ui/qt/group_box.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace platform::ui::qt {

ClassicGroupBox::ClassicGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

void ClassicGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int top = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, top, -2, -2);
    // Etched: a shadow line with a highlight line one pixel below and to the right.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame);

    if (title().isEmpty()) return;
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
    const int flags =
        Qt::AlignLeft | Qt::AlignTop | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
    // The title sits one average character in, on the dialog's face, breaking the line.
    const int indent = std::max(4, metrics.averageCharWidth());
    QRect text = metrics.boundingRect(QRect(indent, 0, width() - 2 * indent, metrics.height()),
                                      flags, title());
    text.adjust(-2, 0, 2, 0);
    painter.fillRect(text, palette().color(QPalette::Window));
    style()->drawItemText(&painter, text.adjusted(2, 0, -2, 0), flags, palette(), isEnabled(),
                          title(), QPalette::WindowText);
}

}  // namespace platform::ui::qt
