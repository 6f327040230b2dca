// Widgets to model: what the user does with a control becomes the model's state first, then
// the message the program's routing table handles.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include "ui/qt/dialog_window.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {

void DialogWindow::send(const Message& message) {
    // After detach() there is no dialog, and the message is dropped.
    if (dialog_) dialog_->send(message);
}

// The message is copied into the queued call. The call is bound to this window, so Qt discards it
// if the window is destroyed first.
void DialogWindow::send_later(const Message& message) {
    // From menus: the handler runs once the menu has closed, and may open windows of its own.
    QMetaObject::invokeMethod(
        this, [this, message] { send(message); }, Qt::QueuedConnection);
}

// The first default push button with an id decides. If it is disabled the result is empty, so
// there is no default action; kIdOk is returned only when no such button exists.
std::optional<int> DialogWindow::default_button() const {
    for (const Control& c : controls_)
        if (auto* button = qobject_cast<QPushButton*>(c.widget.data());
            button && button->isDefault() && c.templ.id >= 0)
            return button->isEnabled() ? std::optional<int>(c.templ.id) : std::nullopt;
    return kIdOk;
}

// The control must be an element of controls_, because the radio branch recognises the clicked
// button by its address. With buttons 10, 11 and 12 in one group, a click on 11 sets 10 to 0, 11
// to 1 and 12 to 0 in the model.
void DialogWindow::on_button(const Control& control) {
    if (!dialog_ || refreshing_) return;
    const int id = control.templ.id;
    if (control.templ.kind == ControlKind::CheckBox) {
        auto* box = qobject_cast<QCheckBox*>(control.widget.data());
        dialog_->set_check(id, box && box->isChecked() ? 1 : 0);
    } else if (control.templ.kind == ControlKind::RadioButton) {
        // The clicked button is checked, the others of its group are not.
        for (const Control& other : controls_)
            if (other.radio_group == control.radio_group && other.templ.id >= 0)
                dialog_->set_check(other.templ.id, &other == &control ? 1 : 0);
    }
    send({MessageKind::Command, id});
}

void DialogWindow::connect_input(Control& c) {
    // The handler keeps the position and looks the control up at the click, so it sees the radio
    // group that is assigned only after the connections are made. This needs a finished controls_:
    // inserting or removing elements later would make the positions wrong.
    const std::size_t index = static_cast<std::size_t>(&c - controls_.data());
    const int id = c.templ.id;
    QWidget* w = c.widget;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // clicked, unlike toggled, is not emitted by setChecked(), so a refresh that sets a check
        // sends no command.
        connect(button, &QAbstractButton::clicked, this,
                [this, index] { on_button(controls_[index]); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            if (dialog_ && !refreshing_) dialog_->set_text(id, from_qt(text));
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        connect(combo, &QComboBox::activated, this, [this, id, combo](int chosen) {
            if (!dialog_ || refreshing_) return;
            dialog_->set_selection(id, chosen);
            // Choosing a line also replaces the text in the field, but Qt emits no textEdited for
            // that, so the text is passed on here.
            if (combo->isEditable()) dialog_->set_text(id, from_qt(combo->itemText(chosen)));
        });
        if (QLineEdit* field = combo->lineEdit())
            connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                if (dialog_ && !refreshing_) dialog_->set_text(id, from_qt(text));
            });
    } else if (auto* view = qobject_cast<QListView*>(w)) {
        if (view->selectionMode() == QAbstractItemView::NoSelection) return;
        // This signal also comes when a refresh sets the current row, so the refreshing_ test is
        // what keeps the model's own selection from being written back. No current row is stored
        // as -1.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, id](const QModelIndex& current) {
                    if (dialog_ && !refreshing_)
                        dialog_->set_selection(id, current.isValid() ? current.row() : -1);
                });
    }
}

}  // namespace platform::ui::qt
