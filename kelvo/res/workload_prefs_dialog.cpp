// Dialog 134: the Workload Test Preferences: the order, the levels per core, cycling and idling.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;

// The fixed controls come from the list, the 36 level boxes from a loop, and the bottom rows are
// appended last, so that the order of the controls follows the screen from top to bottom.
DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_WORKLOAD_PREFS;
    t.caption = "Workload Test Preferences";
    t.cx = 250;
    t.cy = 262;
    t.style = dialog_style::kSystemMenu | dialog_style::kModalFrame;
    t.icon = IDI_MAINICON;
    // The group style on the first radio button alone makes the two one pair, in which choosing
    // one clears the other.
    t.controls = {
        {-1, ControlKind::GroupBox, "Test Type", style::kNone, 7, 5, 236, 38},
        {IDC_ORDER_PER_CORE, ControlKind::RadioButton, "Run loads per-core in order", style::kGroup,
         15, 16, 150, 10},
        {IDC_ORDER_PER_LEVEL, ControlKind::RadioButton, "Run loads in order per-core", style::kNone,
         15, 28, 150, 10},
        {-1, ControlKind::GroupBox, "Core 0", style::kNone, 7, 48, 76, 170},
        {-1, ControlKind::GroupBox, "Core 1", style::kNone, 87, 48, 76, 170},
        {-1, ControlKind::GroupBox, "Dual Core", style::kNone, 167, 48, 76, 170},
    };
    // The level boxes: row r, column c is IDC_LEVEL_FIRST + 3r + c; the template's captions.
    const char* captions[12] = {"TDP%", "50%", "55%", "60%", "65%", "70%",
                                "75%",  "80%", "85%", "50%", "55%", "TDP%"};
    // Row 2, column 1 gets id 1042 + 6 + 1 = 1049, caption 55%, and the place 95, 86. The step of
    // 80 matches that of the three group boxes, and the last row ends at 213, inside their bottom
    // edge at 218. Captions repeat (50%, 55% and TDP% each stand in two rows), so a box can be
    // told only by its id.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 3; ++c)
            t.controls.push_back({IDC_LEVEL_FIRST + 3 * r + c, ControlKind::CheckBox, captions[r],
                                  style::kNone, 15 + 80 * c, 60 + 13 * r, 60, 10});
    t.controls.push_back({IDC_CYCLE_INFINITELY, ControlKind::CheckBox, "Cycle infinitely",
                          style::kNone, 15, 224, 80, 10});
    t.controls.push_back({IDC_IDLE_BETWEEN, ControlKind::CheckBox, "Idle between workloads",
                          style::kNone, 105, 224, 100, 10});
    t.controls.push_back(
        {IDC_SELECT_ALL, ControlKind::PushButton, "&Select All", style::kNone, 7, 241, 50, 14});
    t.controls.push_back(
        {IDC_CLEAR_ALL, ControlKind::PushButton, "&Clear All", style::kNone, 62, 241, 50, 14});
    // 1 and 2 are the usual Windows ids of OK and Cancel.
    t.controls.push_back({1, ControlKind::DefPushButton, "OK", style::kNone, 138, 241, 50, 14});
    t.controls.push_back({2, ControlKind::PushButton, "Cancel", style::kNone, 193, 241, 50, 14});
    return t;
}

}  // namespace

const DialogTemplate& WorkloadPrefsDialogTemplate() {
    static const DialogTemplate templ = Build();
    return templ;
}
