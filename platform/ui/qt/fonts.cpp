#include "ui/qt/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "ui/qt/dlu.h"

namespace platform::ui::qt {
namespace {

// The system's dialogs are laid out for 96 dots per inch; Qt scales logical pixels itself.
constexpr int kSystemDpi = 96;

bool is_fixed_face(const std::string& face) {
    return face == "Courier" || face == "Courier New" || face == "Fixedsys" || face == "Terminal" ||
           face == "Lucida Console";
}

bool is_serif_face(const std::string& face) {
    return face == "MS Serif" || face == "Times New Roman" || face == "Times" || face == "Georgia";
}

QString first_available(std::initializer_list<const char*> faces, const char* fallback) {
    const QStringList families = QFontDatabase::families();
    for (const char* f : faces)
        if (families.contains(QString::fromLatin1(f), Qt::CaseInsensitive))
            return QString::fromLatin1(f);
    return QString::fromLatin1(fallback);
}

// A font's average character width as the system measures it for a requested width: the
// lowercase letters and the space weighted by their frequency in English text, per thousand.
double average_char_width(const QFont& font) {
    static constexpr int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                         56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    constexpr int kSpaceWeight = 166;
    QFontMetricsF metrics(font);
    double sum = kSpaceWeight * metrics.horizontalAdvance(QLatin1Char(' '));
    for (int i = 0; i < 26; ++i)
        sum += kWeights[i] * metrics.horizontalAdvance(QLatin1Char(static_cast<char>('a' + i)));
    return sum / 1000.0;
}

}  // namespace

QString host_face(const std::string& face) {
    // The system's faces are not installed on the host: each stands in with a family of its
    // kind, and the dialog units keep the layout in proportion to whichever it is.
    if (is_fixed_face(face))
        return first_available({"DejaVu Sans Mono", "Liberation Mono"}, "Monospace");
    if (is_serif_face(face)) return first_available({"DejaVu Serif", "Liberation Serif"}, "Serif");
    // Arial has a metric-compatible stand-in: its widths, and so a narrowed Arial's shapes,
    // come out as the system draws them.
    if (face == "Arial" || face == "Helvetica")
        return first_available({"Liberation Sans", "DejaVu Sans"}, "Sans Serif");
    return first_available({"DejaVu Sans", "Liberation Sans"}, "Sans Serif");
}

QFont dialog_font(const DialogTemplate& templ) {
    QFont font(host_face(templ.font));
    font.setPixelSize(std::max(1, mul_div(templ.font_points, kSystemDpi, 72)));
    font.setWeight(QFont::Normal);
    return font;
}

QFont font_of(const FontSpec& spec, const QFont& base) {
    QFont font(host_face(spec.face));
    font.setWeight(
        static_cast<QFont::Weight>(std::clamp(spec.weight > 0 ? spec.weight : 400, 1, 1000)));
    if (spec.height == 0) {
        font.setPixelSize(base.pixelSize() > 0 ? base.pixelSize() : 11);
    } else {
        // A positive height is the whole cell, as the system reads it; the host face's em is
        // chosen so that its cell comes out at that height.
        int cell = std::abs(spec.height);
        font.setPixelSize(cell);
        if (spec.height > 0) {
            int measured = QFontMetrics(font).height();
            if (measured > 0) font.setPixelSize(std::max(1, mul_div(cell, cell, measured)));
        }
    }
    if (spec.width > 0) {
        // The requested average width as a stretch of the face's own.
        double natural = average_char_width(font);
        if (natural > 0)
            font.setStretch(
                std::clamp(static_cast<int>(spec.width * 100 / natural + 0.5), 1, 4000));
    }
    return font;
}

}  // namespace platform::ui::qt
