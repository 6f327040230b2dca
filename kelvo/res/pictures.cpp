// Icon 103 and bitmap 138, drawn as shapes: a thermometer on the tool's blue, and the logo.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using platform::ui::Picture;
using platform::ui::Rgb8;
using platform::ui::Shape;
using Kind = Shape::Kind;

constexpr Rgb8 kBlue{0, 84, 166};
constexpr Rgb8 kWhite{255, 255, 255};
constexpr Rgb8 kRed{214, 32, 32};
constexpr Rgb8 kDark{24, 32, 48};

// Without a fill or pen the field stays empty: the ticks pass no fill, the icon's background no
// pen.
Shape Box(Kind kind, int x, int y, int w, int h, std::optional<Rgb8> fill,
          std::optional<Rgb8> pen = {}, int pen_width = 1) {
    Shape s;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.fill = fill;
    s.pen = pen;
    s.pen_width = pen_width;
    return s;
}

// The text colour travels in the pen, and the fill stays empty.
Shape Text(const char* text, int x, int y, int w, int h, int points, bool bold, Rgb8 colour) {
    Shape s = Box(Kind::Text, x, y, w, h, {}, colour);
    s.text = text;
    s.text_points = points;
    s.bold = bold;
    return s;
}

// A thermometer whose column stands `level` (0..1) high, inside the box x, y, w, h.
void Thermometer(std::vector<Shape>& out, int x, int y, int w, int h, double level) {
    // Integer sizes, for the icon's w 10 and h 26: tube_w 4, bulb 10, tube_x 3 right of x, tube_h
    // 26 - 7 = 19.
    int tube_w = w * 2 / 5, bulb = w;
    int tube_x = x + (w - tube_w) / 2, tube_h = h - bulb * 3 / 4;
    // Shapes go in from back to front: the white bulb covers the tube's lower end, and the red
    // parts come after both.
    out.push_back(Box(Kind::RoundRect, tube_x, y, tube_w, tube_h + tube_w, kWhite, kDark, 1));
    out.push_back(Box(Kind::Ellipse, x, y + h - bulb, bulb, bulb, kWhite, kDark, 1));
    // Rounds down: 19 * 0.7 gives 13.
    int column_h = static_cast<int>(tube_h * level);
    // At least 1, so that a tube narrower than 4 still shows a white rim around the column.
    int inset = tube_w / 4 > 0 ? tube_w / 4 : 1;
    // column_h cancels out of the bottom edge, so a higher level moves only the top, and the
    // column always reaches into the bulb.
    out.push_back(Box(Kind::Rect, tube_x + inset, y + tube_h - column_h + tube_w / 2,
                      tube_w - 2 * inset, column_h + bulb / 2, kRed));
    out.push_back(Box(Kind::Ellipse, x + inset * 2, y + h - bulb + inset * 2, bulb - inset * 4,
                      bulb - inset * 4, kRed));
    // Four ticks at the fifths of the tube, right of it; for the icon at y 8, 12, 16 and 20.
    for (int i = 1; i <= 4; ++i) {
        int tick_y = y + tube_w / 2 + tube_h * i / 5;
        out.push_back(
            Box(Kind::Line, tube_x + tube_w + 1, tick_y, tube_w / 2 + 1, 0, {}, kDark, 1));
    }
}

Picture BuildIcon() {
    Picture p{32, 32, {}};
    p.shapes.push_back(Box(Kind::RoundRect, 0, 0, 32, 32, kBlue));
    Thermometer(p.shapes, 11, 3, 10, 26, 0.7);
    return p;
}

Picture BuildLogo() {
    Picture p{124, 104, {}};
    // The background must come first, or it would hide the band and the texts.
    p.shapes.push_back(Box(Kind::Rect, 0, 0, 124, 104, kWhite, Rgb8{160, 160, 160}));
    p.shapes.push_back(Box(Kind::Rect, 0, 0, 124, 30, kBlue));
    p.shapes.push_back(Text("Orvan®", 0, 2, 124, 26, 14, true, kWhite));
    Thermometer(p.shapes, 12, 38, 18, 60, 0.8);
    p.shapes.push_back(Text("Kelvo", 34, 46, 88, 30, 15, true, kBlue));
    p.shapes.push_back(Text("thermal monitor", 34, 74, 88, 16, 7, false, kDark));
    return p;
}

}  // namespace

// Either id builds both pictures on the first call; they live until exit, so the pointers stay
// valid.
const Picture* FindPictureResource(int id) {
    static const Picture icon = BuildIcon();
    static const Picture logo = BuildLogo();
    if (id == IDI_MAINICON) return &icon;
    if (id == IDB_LOGO) return &logo;
    return nullptr;
}
