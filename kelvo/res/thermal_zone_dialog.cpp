// Dialog 127: the Thermal Zone Info dialog, modeless.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;

// The list and the button both end at 213 of 220, which leaves a margin of 7 on the right.
DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_THERMAL_ZONE_INFO;
    t.caption = "KELVO - Thermal Zone Info";
    t.cx = 220;
    t.cy = 196;
    t.style = dialog_style::kSystemMenu | dialog_style::kModalFrame | dialog_style::kMinimizeBox;
    t.icon = IDI_MAINICON;
    // The list allows no selection, it only shows text. Close has id 1, the usual Windows id of
    // OK, and there is no control with id 2.
    t.controls = {
        {IDC_ZONE_LIST, ControlKind::ListBox, "",
         style::kNoSelection | style::kVScroll | style::kHScroll, 7, 7, 206, 160},
        {1, ControlKind::DefPushButton, "Close", style::kNone, 163, 174, 50, 14},
    };
    return t;
}

}  // namespace

const DialogTemplate& ThermalZoneDialogTemplate() {
    static const DialogTemplate templ = Build();
    return templ;
}
