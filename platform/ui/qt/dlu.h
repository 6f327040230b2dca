// Dialog units: a template's coordinates are quarters of the dialog font's average character
// width and eighths of its height, so a dialog keeps its proportions with any font.
#pragma once

#include <QFont>
#include <QRect>

namespace platform::ui::qt {

struct BaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};

BaseUnits base_units(const QFont& font);

// a * b / c rounded half away from zero, as the system's dialog manager rounds.
int mul_div(int a, int b, int c);

QRect dlu_rect(BaseUnits units, int x, int y, int cx, int cy);
QSize dlu_size(BaseUnits units, int cx, int cy);

}  // namespace platform::ui::qt
