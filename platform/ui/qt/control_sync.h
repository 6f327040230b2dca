// Model to widget: a control's state, its colours and its lines applied to its widget.
#pragma once

#include "ui/qt/control.h"

namespace platform::ui::qt {

// Applies text, enabled, visible, check, selection, range, position, font and extent; only
// what differs from what was applied last.
void apply_state(Control& control, const ControlState& state);

// The program's colour hook's choice for a static control: a background fills it, a
// transparent one shows the dialog through, none keeps the framework's palette.
void apply_colour(Control& control, const ControlColour& colour);

// Catches a list or combo box up with its lines; cheap when they did not change.
void sync_items(Control& control);

}  // namespace platform::ui::qt
