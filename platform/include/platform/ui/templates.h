// Dialog, menu and string resources: what a window is made of, in dialog units, as the
// system's resource files describe it. Texts are system text (Windows-1252).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

enum class ControlKind {
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,        // text
    StaticBitmap,  // the bitmap resource `resource`
    StaticIcon,    // the icon resource `resource`
    Edit,
    ListBox,
    DropDownList,   // a combo box whose list is the only input
    DropDownCombo,  // a combo box with an edit field
    ProgressBar,
    Chart,  // curves over time, drawn from the control's ChartModel
};

// Control styles, combinable.
namespace style {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kSunken = 1u << 0;
inline constexpr std::uint32_t kCentered = 1u << 1;
inline constexpr std::uint32_t kRight = 1u << 2;
inline constexpr std::uint32_t kSorted = 1u << 3;       // list and combo boxes
inline constexpr std::uint32_t kNoSelection = 1u << 4;  // list boxes
inline constexpr std::uint32_t kHScroll = 1u << 5;
inline constexpr std::uint32_t kVScroll = 1u << 6;
inline constexpr std::uint32_t kDisabled = 1u << 7;
inline constexpr std::uint32_t kHidden = 1u << 8;
inline constexpr std::uint32_t kReadOnly = 1u << 9;
inline constexpr std::uint32_t kGroup = 1u << 10;   // starts a group of radio buttons
inline constexpr std::uint32_t kNumber = 1u << 11;  // edits taking digits only
// In a resizable dialog: what a control does with the room the window gains over its template
// size (nothing: it stays where the template puts it).
inline constexpr std::uint32_t kGrowX = 1u << 12;  // wider by the extra width
inline constexpr std::uint32_t kGrowY = 1u << 13;  // taller by the extra height
inline constexpr std::uint32_t kMoveX = 1u << 14;  // right by the extra width
inline constexpr std::uint32_t kMoveY = 1u << 15;  // down by the extra height
// Statics and list boxes whose texts pad a label with spaces so that its colons line up in the
// system's face ("CPUID      :"): the front-end lines the colons up itself in the face it draws,
// the texts staying as they are.
inline constexpr std::uint32_t kAlignColons = 1u << 16;
}  // namespace style

struct ControlTemplate {
    int id = -1;  // -1: a control nobody addresses (labels, frames)
    ControlKind kind = ControlKind::Static;
    std::string text;
    std::uint32_t style = style::kNone;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    int resource = 0;                  // bitmap or icon of a picture control
};

// Dialog styles, combinable.
namespace dialog_style {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kSystemMenu = 1u << 0;
inline constexpr std::uint32_t kMinimizeBox = 1u << 1;
inline constexpr std::uint32_t kModalFrame = 1u << 2;
inline constexpr std::uint32_t kAppWindow = 1u << 3;  // has its own taskbar button
inline constexpr std::uint32_t kResizable =
    1u << 4;  // a sizing border; the template size is the least
}  // namespace dialog_style

struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::string font = "MS Sans Serif";
    int font_points = 8;
    int cx = 0, cy = 0;  // dialog units
    std::uint32_t style = dialog_style::kNone;
    int menu = 0;  // menu resource, 0 for none
    int icon = 0;  // icon resource, 0 for none
    std::vector<ControlTemplate> controls;
};

// A picture (icon or bitmap resource) as simple shapes, drawn by the front-end.
struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct Shape {
    enum class Kind { Rect, RoundRect, Ellipse, Line, Polygon, Text };
    Kind kind = Kind::Rect;
    int x = 0, y = 0, w = 0, h = 0;           // Line: from (x, y) to (x + w, y + h)
    std::vector<std::pair<int, int>> points;  // Polygon
    std::optional<Rgb8> fill;
    std::optional<Rgb8> pen;
    int pen_width = 1;
    std::string text;  // Text: system text, drawn in the box, centred
    int text_points = 8;
    bool bold = false;
};

struct Picture {
    int width = 0, height = 0;  // the coordinate space of the shapes; scaled to the target
    std::vector<Shape> shapes;
};

struct MenuItem {
    std::string text;  // "&File"; empty with `separator`
    int id = 0;        // command id of an item; 0 for a popup
    bool separator = false;
    std::vector<MenuItem> items;  // a popup's items
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItem> popups;
};

}  // namespace platform::ui
