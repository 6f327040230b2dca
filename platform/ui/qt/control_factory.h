// The widget of each kind of control, placed at its template rectangle.
#pragma once

#include <QWidget>
#include <memory>

#include "ui/qt/control.h"
#include "ui/qt/dlu.h"

namespace platform::ui::qt {

// What the dialog model holds for a control beyond its state: a list's or combo's lines, a
// chart's frames.
struct Models {
    std::shared_ptr<ListBoxModel> items;
    std::shared_ptr<ChartModel> chart;
};

// Creates the control's widget as a child of `client`.
Control create_control(const ControlTemplate& templ, Models models, BaseUnits units,
                       QWidget* client);

}  // namespace platform::ui::qt
