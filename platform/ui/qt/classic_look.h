// The look of the system's dialogs: grey faces, white fields, navy selection, sunken edges.
#pragma once

#include <QApplication>

namespace platform::ui::qt {

void apply_classic_look(QApplication& app);

}  // namespace platform::ui::qt
