// A dialog's window or a message box as a picture, drawn by the widgets themselves: it works
// off screen too.
#include <QPixmap>

#include "platform/files.h"
#include "ui/qt/front_end_impl.h"
#include "ui/qt/message_box_qt.h"
#include "ui/qt/text.h"

namespace platform::ui {
namespace {

bool save_picture(QWidget& widget, const std::string& png_path) {
    QPixmap picture = widget.grab();
    if (picture.isNull()) return false;
    return picture.save(QString::fromStdString(png_path), "PNG");
}

}  // namespace

bool QtFrontEnd::save_screenshot(Dialog& dialog, const std::string& png_path) {
    qt::DialogWindow* window = impl_->window_of(dialog);
    if (!window) return false;
    // Changes the model has not passed on to the widgets yet are in the picture too.
    window->refresh();
    return save_picture(*window, png_path);
}

bool QtFrontEnd::save_control_picture(Dialog& dialog, int control_id, const std::string& png_path) {
    qt::DialogWindow* window = impl_->window_of(dialog);
    if (!window) return false;
    window->refresh();
    QWidget* control = window->control_widget(control_id);
    if (!control) return false;
    QPixmap picture = control->grab();
    return !picture.isNull() &&
           picture.save(QString::fromStdString(files::host_path(png_path).string()), "PNG");
}

bool QtFrontEnd::save_box_screenshot(std::uint64_t box_id, const std::string& png_path) {
    QWidget* box = qt::shown_message_box(box_id);
    return box && save_picture(*box, png_path);
}

}  // namespace platform::ui
