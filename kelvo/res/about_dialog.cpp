// Dialog 100: the About box.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;

// Rows give id, kind, text, style, x, y, width, height and, for the icon, a resource. The version
// field starts at x 108, exactly where the product text ends (44 + 64), so the two read as one
// line.
DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = "About Kelvo";
    t.cx = 236;
    t.cy = 81;
    t.style = dialog_style::kSystemMenu | dialog_style::kModalFrame;
    t.icon = IDI_MAINICON;
    t.controls = {
        {-1, ControlKind::StaticIcon, "", style::kNone, 11, 14, 24, 24, IDI_MAINICON},
        {-1, ControlKind::Static, "Orvan® Kelvo   v", style::kNone, 44, 14, 64, 8},
        {IDC_VERSION, ControlKind::Static, "Version", style::kNone, 108, 14, 100, 8},
        {-1, ControlKind::Static,
         "Please contact your Orvan Field Representative for technical support", style::kNone, 44,
         30, 180, 18},
        {1, ControlKind::DefPushButton, "OK", style::kNone, 178, 60, 50, 14},
    };
    return t;
}

}  // namespace

const DialogTemplate& AboutDialogTemplate() {
    // Built on the first call, then shared by later ones.
    static const DialogTemplate templ = Build();
    return templ;
}
