// Dialog 140: the Temperature Graph window, modeless.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;

// The positions hold for the initial size; the grow and move flags adjust them afterwards. If the
// window gets 100 wider, the log field grows from 192 to 292 and ends at 322, and Browse moves
// from 226 to 326, keeping the gap of 4. A new control below the plot needs kMoveY, or the growing
// plot would cover it.
DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_GRAPH;
    t.caption = "KELVO - Temperature Graph";
    t.cx = 480;
    t.cy = 300;
    // kResizable is what makes the grow and move flags on the controls matter.
    t.style = dialog_style::kSystemMenu | dialog_style::kMinimizeBox | dialog_style::kAppWindow |
              dialog_style::kResizable;
    t.icon = IDI_MAINICON;
    t.controls = {
        // The plot takes what the window gains; the rows below it stay at its bottom.
        {IDC_GRAPH_CHART, ControlKind::Chart, "", style::kGrowX | style::kGrowY, 4, 4, 472, 250},
        {-1, ControlKind::Static, "Show:", style::kMoveY, 7, 262, 22, 8},
        {IDC_GRAPH_WINDOW, ControlKind::DropDownList, "", style::kVScroll | style::kMoveY, 30, 260,
         62, 70},
        {IDC_GRAPH_PAUSE, ControlKind::CheckBox, "&Pause", style::kMoveY, 100, 261, 36, 10},
        {IDC_GRAPH_BACK, ControlKind::PushButton, "<<", style::kMoveY, 140, 259, 22, 14},
        {IDC_GRAPH_FORWARD, ControlKind::PushButton, ">>", style::kMoveY, 164, 259, 22, 14},
        {IDC_GRAPH_LIVE, ControlKind::PushButton, "&Live", style::kMoveY, 188, 259, 34, 14},
        {IDC_GRAPH_STATUS, ControlKind::Static, "", style::kMoveY | style::kGrowX, 230, 262, 246,
         8},
        {-1, ControlKind::Static, "Log:", style::kMoveY, 7, 282, 22, 8},
        {IDC_GRAPH_FILE, ControlKind::Edit, "", style::kMoveY | style::kGrowX, 30, 280, 192, 13},
        {IDC_GRAPH_BROWSE, ControlKind::PushButton, "Bro&wse...", style::kMoveX | style::kMoveY,
         226, 279, 46, 14},
        {IDC_GRAPH_OPEN, ControlKind::DefPushButton, "&Open Log", style::kMoveX | style::kMoveY,
         274, 279, 46, 14},
        {IDC_GRAPH_EXPORT, ControlKind::PushButton, "E&xport PNG...", style::kMoveX | style::kMoveY,
         340, 279, 60, 14},
        {2, ControlKind::PushButton, "Close", style::kMoveX | style::kMoveY, 426, 279, 50, 14},
    };
    return t;
}

}  // namespace

const DialogTemplate& GraphDialogTemplate() {
    // One template, built on the first call and shared as const, so a caller that wants changes
    // has to copy it.
    static const DialogTemplate templ = Build();
    return templ;
}
