#include "ui/qt/colon_alignment.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace platform::ui::qt {

std::optional<ColonSplit> split_at_colon(const QString& text, bool text_after) {
    qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0) return std::nullopt;
    QString label = text.left(colon);
    while (!label.isEmpty() && label.back() == QLatin1Char(' ')) label.chop(1);
    QString rest = text.mid(colon);
    if (label.trimmed().isEmpty() || (text_after && rest.mid(1).trimmed().isEmpty()))
        return std::nullopt;
    return ColonSplit{label, rest};
}

std::vector<int> colon_columns(const QFontMetrics& metrics, const QStringList& rows) {
    int widest = -1;
    for (const auto& row : rows)
        if (auto split = split_at_colon(row, true))
            widest = std::max(widest, metrics.horizontalAdvance(split->label));
    std::vector<int> columns;
    for (const auto& row : rows)
        columns.push_back(split_at_colon(row, true) ? widest + metrics.horizontalAdvance(' ') : -1);
    return columns;
}

void ColonLabel::paintEvent(QPaintEvent* event) {
    auto split = split_at_colon(text(), false);
    if (!split) return QLabel::paintEvent(event);
    QFrame::paintEvent(event);  // the frame and the background, as the label would
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    QRect r = contentsRect();
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    painter.drawText(r, flags | Qt::AlignLeft, split->label);
    painter.drawText(r, flags | Qt::AlignRight, split->rest.trimmed());
}

int ColonDelegate::column(const QFontMetrics& metrics, const QAbstractItemModel& model) const {
    if (model.rowCount() == rows_) return column_;
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.data(model.index(i, 0), Qt::DisplayRole).toString();
    auto columns = colon_columns(metrics, rows);
    column_ = columns.empty() ? -1 : *std::max_element(columns.begin(), columns.end());
    rows_ = model.rowCount();
    return column_;
}

void ColonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QString text = index.data(Qt::DisplayRole).toString();
    auto split = split_at_colon(text, true);
    if (!split) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();  // the row's background and focus as the view draws them, the text here
    const QWidget* widget = o.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &o, widget);
    int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    r.adjust(margin, 0, -margin, 0);
    painter->save();
    painter->setFont(o.font);
    painter->setPen(o.palette.color(QPalette::Text));
    int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
    painter->drawText(r, flags, split->label);
    painter->drawText(r.adjusted(column(o.fontMetrics, *index.model()), 0, 0, 0), flags,
                      split->rest);
    painter->restore();
}

QSize ColonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    auto split = split_at_colon(index.data(Qt::DisplayRole).toString(), true);
    if (split)
        size.setWidth(std::max(size.width(), column(option.fontMetrics, *index.model()) +
                                                 option.fontMetrics.horizontalAdvance(split->rest) +
                                                 8));
    return size;
}

}  // namespace platform::ui::qt
