#include "ui/qt/results_list_model.h"

#include <climits>

#include "ui/qt/text.h"

namespace platform::ui::qt {

ResultsListModel::ResultsListModel(std::shared_ptr<ListBoxModel> lines, bool sorted,
                                   QObject* parent)
    : QAbstractListModel(parent), lines_(std::move(lines)), sorted_(sorted) {
    // The lines' revision starts at zero, like ours: an empty pane is in step already.
}

int ResultsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

std::optional<std::string> ResultsListModel::line(int row) const {
    if (row < 0) return std::nullopt;
    return lines_->text(static_cast<std::size_t>(row));
}

QVariant ResultsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    if (role == Qt::SizeHintRole && row_size_.isValid()) return row_size_;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // A line removed by a clear not yet caught up with paints as empty until the reset.
    auto text = line(index.row());
    return text ? to_qt(*text) : QString();
}

void ResultsListModel::remember_ends() {
    first_ = rows_ > 0 ? line(0) : std::nullopt;
    last_ = rows_ > 0 ? line(rows_ - 1) : std::nullopt;
}

ResultsListModel::Change ResultsListModel::sync() {
    std::uint64_t revision = lines_->revision();
    if (revision == revision_) return Change::None;
    revision_ = revision;
    int count = static_cast<int>(std::min<std::size_t>(lines_->count(), INT_MAX));
    bool kept = count >= rows_ && (rows_ == 0 || (line(0) == first_ && line(rows_ - 1) == last_));
    // A sorted box inserts anywhere: its few lines are simply taken again.
    if (sorted_ || !kept) {
        beginResetModel();
        rows_ = count;
        endResetModel();
        remember_ends();
        return Change::Reset;
    }
    if (count > rows_) {
        beginInsertRows(QModelIndex(), rows_, count - 1);
        rows_ = count;
        endInsertRows();
        remember_ends();
        return Change::Appended;
    }
    // Same lines (the top line moved): the painted rows are read again.
    if (rows_ > 0) emit dataChanged(index(0), index(rows_ - 1), {Qt::DisplayRole});
    return Change::Changed;
}

void ResultsListModel::set_row_size(QSize size) {
    if (size == row_size_) return;
    // Views of uniform rows measure one row only: the layout is taken again.
    emit layoutAboutToBeChanged();
    row_size_ = size;
    emit layoutChanged();
}

}  // namespace platform::ui::qt
