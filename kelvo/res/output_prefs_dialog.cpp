// Dialog 110: the Output Preferences: the results file, the log file and the parallel port.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;

// Positions are fixed by hand and keep a margin of 7: the boxes end at 7 + 246 = 253 of 260, and
// so does Cancel at 203 + 50. A taller box means moving all that stands below it.
DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_OUTPUT_PREFS;
    t.caption = "Orvan® Kelvo - Preferences";
    t.cx = 260;
    t.cy = 198;
    t.style = dialog_style::kSystemMenu | dialog_style::kModalFrame;
    t.icon = IDI_MAINICON;
    // Controls that are never addressed share the id -1; 1 and 2 are the usual Windows ids of OK
    // and Cancel. Each edit and check box starts a group of its own, so in a Windows dialog the
    // arrow keys don't wander between them.
    t.controls = {
        {-1, ControlKind::GroupBox, "Results Output File", style::kNone, 7, 7, 246, 60},
        {-1, ControlKind::Static, "Enter a path and name for the output file.", style::kNone, 15,
         19, 230, 8},
        {IDC_OUTPUT_FILE, ControlKind::Edit, "", style::kGroup, 15, 30, 230, 14},
        {IDC_APPEND_RESULTS, ControlKind::CheckBox, "Append Results to output file", style::kGroup,
         15, 50, 180, 10},
        {-1, ControlKind::GroupBox, "Log File", style::kNone, 7, 73, 246, 60},
        {-1, ControlKind::Static, "Enter a path and name for the logging file (*.csv)",
         style::kNone, 15, 85, 230, 8},
        {IDC_LOG_FILE, ControlKind::Edit, "", style::kGroup, 15, 96, 230, 14},
        {IDC_APPEND_LOG, ControlKind::CheckBox, "Append monitor data to the log file",
         style::kGroup, 15, 116, 180, 10},
        {-1, ControlKind::GroupBox, "Log Temperature to Parallel Port", style::kNone, 7, 139, 246,
         30},
        {IDC_LOG_TO_PORT, ControlKind::CheckBox, "Write temperature to parallel port",
         style::kGroup, 15, 152, 180, 10},
        {1, ControlKind::DefPushButton, "OK", style::kGroup, 148, 177, 50, 14},
        {2, ControlKind::PushButton, "Cancel", style::kNone, 203, 177, 50, 14},
    };
    return t;
}

}  // namespace

const DialogTemplate& OutputPrefsDialogTemplate() {
    // Built once, on the first call; later calls return the same object.
    static const DialogTemplate templ = Build();
    return templ;
}
