// The widget of each kind of control, placed at its template rectangle.
#pragma once

#include <QWidget>
#include <memory>

#include "ui/qt/control.h"
#include "ui/qt/dlu.h"

namespace platform::ui::qt {

// Creates the control's widget as a child of `client`; `items` are the model's lines of a
// list or combo box.
Control create_control(const ControlTemplate& templ, std::shared_ptr<ListBoxModel> items,
                       BaseUnits units, QWidget* client);

}  // namespace platform::ui::qt
