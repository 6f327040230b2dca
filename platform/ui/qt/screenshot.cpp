// A dialog's window as a picture, drawn by the widgets themselves: it works off screen too.
#include <QPixmap>

#include "ui/qt/front_end_impl.h"

namespace platform::ui {

bool QtFrontEnd::save_screenshot(Dialog& dialog, const std::string& png_path) {
    qt::DialogWindow* window = impl_->window_of(dialog);
    if (!window) return false;
    QPixmap picture = window->grab();
    if (picture.isNull()) return false;
    return picture.save(QString::fromStdString(png_path), "PNG");
}

}  // namespace platform::ui
