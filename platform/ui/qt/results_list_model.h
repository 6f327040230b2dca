// A list box's lines as an item model: the view asks for the few rows it paints, so a pane of
// a million lines costs no more than a pane of ten. Lines added since the last catch-up are
// announced as inserted rows; a cleared pane resets the model.
#pragma once

#include <QAbstractListModel>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/list_box.h"

namespace platform::ui::qt {

class ResultsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Change { None, Changed, Appended, Reset };

    ResultsListModel(std::shared_ptr<ListBoxModel> lines, bool sorted, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Brings the rows up to the lines; cheap when nothing changed.
    Change sync();

    // Every row's size: the line height, and the horizontal extent as the width so that the
    // view scrolls that far.
    void set_row_size(QSize size);

private:
    std::optional<std::string> line(int row) const;
    void remember_ends();

    std::shared_ptr<ListBoxModel> lines_;
    const bool sorted_;
    int rows_ = 0;
    std::uint64_t revision_ = 0;
    // The first and last announced lines: a pane cleared and refilled between two catch-ups
    // shows as a change of either.
    std::optional<std::string> first_, last_;
    QSize row_size_;
};

}  // namespace platform::ui::qt
