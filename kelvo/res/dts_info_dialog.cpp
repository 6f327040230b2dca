// Dialog 135: the DTS Information dialog.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;

DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_DTS_INFO;
    t.caption = "KELVO - DTS Information";
    t.cx = 260;
    t.cy = 196;
    t.style = dialog_style::kSystemMenu | dialog_style::kModalFrame;
    t.icon = IDI_MAINICON;
    t.controls = {
        {IDC_DTS_LIST, ControlKind::ListBox, "",
         style::kNoSelection | style::kVScroll | style::kHScroll | style::kAlignColons, 7, 7, 246,
         160},
        {1, ControlKind::DefPushButton, "Close", style::kNone, 203, 174, 50, 14},
    };
    return t;
}

}  // namespace

const DialogTemplate& DtsInfoDialogTemplate() {
    // Built once, on first use.
    static const DialogTemplate templ = Build();
    return templ;
}
