/*
 * Converts dialog units to pixels in two steps: a font is measured into base units, then x and
 * width scale by a quarter of the character width, y and height by an eighth of the character
 * height.
 */
#include "ui/qt/dlu.h"

#include <QFontMetrics>
#include <cstdlib>

#include "platform/ui/qt_front_end.h"
#include "ui/qt/fonts.h"

namespace platform::ui::qt {

BaseUnits base_units(const QFont& font) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding half of 52 rounds the average to the nearest pixel: 391 pixels over 52 letters is
    // 7.52, and (391 + 26) / 52 gives 8.
    return {(width + 26) / 52, metrics.height()};
}

int mul_div(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is 64-bit so that it can't overflow, and rounding works on magnitudes: -5 * 6 /
    // 4 becomes (30 + 2) / 4 = 8, then -8.
    long long product = static_cast<long long>(a) * b;
    long long half = std::llabs(c) / 2;
    bool negative = (product < 0) != (c < 0);
    long long magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect dlu_rect(BaseUnits units, int x, int y, int cx, int cy) {
    return {mul_div(x, units.x, 4), mul_div(y, units.y, 8), mul_div(cx, units.x, 4),
            mul_div(cy, units.y, 8)};
}

QSize dlu_size(BaseUnits units, int cx, int cy) {
    return {mul_div(cx, units.x, 4), mul_div(cy, units.y, 8)};
}

}  // namespace platform::ui::qt

namespace platform::ui {

PixelRect dlu_to_pixels(const DialogTemplate& templ, int x, int y, int cx, int cy) {
    QRect r = qt::dlu_rect(qt::base_units(qt::dialog_font(templ)), x, y, cx, cy);
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace platform::ui
