// Colons lined up in the face the front-end draws: the system's texts pad their labels with
// spaces to line them up in its own face ("CPUID      :", "Low Temperature Interrupt Enable  :
// Enabled"), which another face's widths undo. Statics draw the colon at their right edge;
// list boxes draw it in one column after their widest label. The texts stay as they are.
#pragma once

#include <QLabel>
#include <QStyledItemDelegate>
#include <optional>

namespace platform::ui::qt {

struct ColonSplit {
    QString label;  // before the colon, without the padding
    QString rest;   // the colon and what follows it
};

// Splits at the first colon; with `text_after`, only where some text follows it. nullopt when
// there is no such colon or nothing before it.
std::optional<ColonSplit> split_at_colon(const QString& text, bool text_after);

// Where each row's colon goes: after the widest label of the rows that have one, and a space.
// -1 for a row drawn as it is.
std::vector<int> colon_columns(const QFontMetrics& metrics, const QStringList& rows);

class ColonLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ColonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int column(const QFontMetrics& metrics, const QAbstractItemModel& model) const;
    mutable int rows_ = -1, column_ = 0;  // the column, worked out for this many rows
};

}  // namespace platform::ui::qt
