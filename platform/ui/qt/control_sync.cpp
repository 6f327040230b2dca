#include "ui/qt/control_sync.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

#include "ui/qt/chart_view.h"
#include "ui/qt/fonts.h"
#include "ui/qt/results_list_model.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

template <class T, class U>
bool differs(std::optional<T>& applied, const U& value) {
    if (applied && *applied == value) return false;
    applied = value;
    return true;
}

void apply_text(Control& c, const std::string& text) {
    QWidget* w = c.widget;
    switch (c.templ.kind) {
        case ControlKind::Edit:
            // The user's own typing is in the model already: the widget is left alone then,
            // and its cursor stays where it is.
            if (auto* edit = qobject_cast<QLineEdit*>(w); edit && from_qt(edit->text()) != text)
                edit->setText(to_qt(text));
            c.applied.text = text;
            return;
        case ControlKind::DropDownCombo:
            if (auto* combo = qobject_cast<QComboBox*>(w);
                combo && from_qt(combo->currentText()) != text && differs(c.applied.text, text))
                combo->setEditText(to_qt(text));
            return;
        default:
            break;
    }
    if (!differs(c.applied.text, text)) return;
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(static_text(text));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(to_qt(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(to_qt(text));
}

void apply_check(Control& c, int check) {
    auto* button = qobject_cast<QAbstractButton*>(c.widget.data());
    if (!button || !button->isCheckable() || !differs(c.applied.check, check)) return;
    bool on = check != 0;
    if (button->isChecked() == on) return;
    // An exclusive group refuses to uncheck its checked button: the model may want none.
    QButtonGroup* group = button->group();
    bool exclusive = group && group->exclusive();
    if (exclusive) group->setExclusive(false);
    button->setChecked(on);
    if (exclusive) group->setExclusive(true);
}

void apply_selection(Control& c, int selection) {
    if (auto* combo = qobject_cast<QComboBox*>(c.widget.data())) {
        if (combo->currentIndex() != selection) combo->setCurrentIndex(selection);
        c.applied.selection = selection;
    } else if (auto* view = qobject_cast<QListView*>(c.widget.data())) {
        if (view->selectionMode() == QAbstractItemView::NoSelection) return;
        if (!differs(c.applied.selection, selection)) return;
        if (selection < 0)
            view->clearSelection();
        else
            view->setCurrentIndex(view->model()->index(selection, 0));
    }
}

void apply_list_metrics(Control& c, int extent) {
    auto* view = qobject_cast<QListView*>(c.widget.data());
    if (!view || !c.lines) return;
    // One line of the font per row; the horizontal extent is how far the rows scroll.
    c.lines->set_row_size(QSize(std::max(1, extent), QFontMetrics(view->font()).height()));
    view->doItemsLayout();
    c.applied.top_index.reset();  // the top line is placed again in the new layout
    c.applied.items_known = false;
}

void apply_progress(Control& c, const ControlState& s) {
    auto* bar = qobject_cast<QProgressBar*>(c.widget.data());
    if (!bar) return;
    bool range = differs(c.applied.range_low, s.range_low);
    range = differs(c.applied.range_high, s.range_high) || range;
    if (range) bar->setRange(s.range_low, std::max(s.range_low, s.range_high));
    if (differs(c.applied.position, s.position) || range) bar->setValue(s.position);
}

void sync_combo(Control& c, QComboBox& combo) {
    std::vector<std::string> lines = c.items->lines_from(0);
    bool same = static_cast<int>(lines.size()) == combo.count();
    for (int i = 0; same && i < combo.count(); ++i) same = from_qt(combo.itemText(i)) == lines[i];
    if (same) return;
    // Combo boxes hold a few choices: they are simply taken again.
    QString edit = combo.currentText();
    combo.clear();
    for (const std::string& line : lines) combo.addItem(to_qt(line));
    combo.setCurrentIndex(c.applied.selection.value_or(-1));
    if (combo.isEditable() && c.applied.selection.value_or(-1) < 0) combo.setEditText(edit);
}

void scroll_to_top_line(QListView& view, int row) {
    // The top line as the system shows it: at the top when the lines below fill the pane,
    // otherwise the pane is scrolled to its end with the line in view at the bottom.
    view.scrollTo(view.model()->index(row, 0), QAbstractItemView::PositionAtTop);
    // Once more when the pending layout has run: a scroll bar that appears with the new rows
    // takes height from the pane.
    QTimer::singleShot(0, &view, [&view, row] {
        if (row < view.model()->rowCount())
            view.scrollTo(view.model()->index(row, 0), QAbstractItemView::PositionAtTop);
    });
}

void sync_list(Control& c, QListView& view) {
    auto change = c.lines->sync();
    std::size_t top = c.items->top_index();
    bool moved = !c.applied.top_index || *c.applied.top_index != top;
    c.applied.top_index = top;
    if (change == ResultsListModel::Change::None && !moved) return;
    if (c.lines->rowCount() == 0) return;
    if (change == ResultsListModel::Change::Appended || change == ResultsListModel::Change::Reset)
        view.doItemsLayout();
    scroll_to_top_line(view, static_cast<int>(std::min<std::size_t>(top, c.lines->rowCount() - 1)));
}

}  // namespace

void apply_state(Control& c, const ControlState& s) {
    if (!c.widget) return;
    QWidget* w = c.widget;
    // Fonts are compared by hand: the request has no equality of its own.
    if (s.font && (!c.applied.font || !same_font(*c.applied.font, *s.font))) {
        w->setFont(font_of(*s.font, w->font()));
        c.applied.font = s.font;
        c.applied.horizontal_extent.reset();  // rows follow the font's height
    }
    apply_text(c, s.text);
    if (differs(c.applied.enabled, s.enabled)) w->setEnabled(s.enabled);
    if (differs(c.applied.visible, s.visible)) w->setVisible(s.visible);
    apply_check(c, s.check);
    if (c.templ.kind == ControlKind::ListBox &&
        differs(c.applied.horizontal_extent, s.horizontal_extent))
        apply_list_metrics(c, s.horizontal_extent);
    if (c.items) sync_items(c);
    if (auto* chart = qobject_cast<ChartView*>(w)) chart->sync();
    apply_selection(c, s.selection);
    apply_progress(c, s);
}

void apply_colour(Control& c, const ControlColour& colour) {
    auto* label = qobject_cast<QLabel*>(c.widget.data());
    if (!label || !differs(c.applied.colour, colour)) return;
    // Only the background follows the hook; the text keeps the palette's colour.
    if (colour.background && !colour.transparent) {
        QPalette palette = label->palette();
        const auto& b = *colour.background;
        palette.setColor(QPalette::Window, QColor(b.r, b.g, b.b));
        label->setPalette(palette);
        label->setAutoFillBackground(true);
    } else {
        label->setAutoFillBackground(false);
        label->setPalette(QPalette());
    }
}

void sync_items(Control& c) {
    if (!c.widget || !c.items) return;
    // The lines' revision moves with their contents and with their top line.
    std::uint64_t revision = c.items->revision();
    if (c.applied.items_known && revision == c.applied.items_revision) return;
    c.applied.items_known = true;
    c.applied.items_revision = revision;
    if (auto* view = qobject_cast<QListView*>(c.widget.data()))
        sync_list(c, *view);
    else if (auto* combo = qobject_cast<QComboBox*>(c.widget.data()))
        sync_combo(c, *combo);
}

}  // namespace platform::ui::qt
