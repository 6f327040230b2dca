// The window's own events: the close box, minimising and restoring, the dialog keys and the
// keys and clicks that open the system menu or ask for help.
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include "ui/qt/dialog_window.h"

namespace platform::ui::qt {

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The close box asks; the program decides by ending (or not ending) the dialog.
    event->ignore();
    send({MessageKind::SysCommand, 0, kScClose});
}

void DialogWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !dialog_) return;
    bool minimized = isMinimized();
    if (expected_minimized_ && *expected_minimized_ == minimized) {
        expected_minimized_.reset();
        return;
    }
    expected_minimized_.reset();
    if (minimized == dialog_->minimized()) return;
    send({MessageKind::SysCommand, 0, minimized ? kScMinimize : kScRestore});
    // The window manager changed the state already; the model may have refused it, and the
    // window then goes back to what the model says.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control did not take: Escape cancels, Enter presses the focused push
    // button or else the default one.
    switch (event->key()) {
        case Qt::Key_Escape:
            send({MessageKind::Command, kIdCancel});
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            std::optional<int> id =
                focused && focused->property("control_id").isValid()
                    ? std::optional<int>(focused->property("control_id").toInt())
                    : default_button();
            if (id)
                send({MessageKind::Command, *id});
            else
                QApplication::beep();  // a disabled default button is not pressed
            return;
        }
        default:
            QWidget::keyPressEvent(event);
    }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::ContextMenu) {
        // A right click on the dialog's background: the system menu, as on the title bar.
        show_system_menu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (qobject_cast<QMenu*>(watched) &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        // F1 in an open menu is help on the menu, not on the window.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        send_later({MessageKind::Help, 0, kHelpFromMenu});
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace platform::ui::qt
