// Dialog 122: the Advanced Preferences: mode, test duration, poll period, thermal zone and the
// clock modulation mechanism.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;

// The group flags need care when a row is added. "Minutes" is followed by the Poll Period box and
// "Processor" by the OK button, and both carry kGroup only to end the radio group before them. The
// allowed duration of 1 to 1000 is stated in a label and nowhere else in the template. The thermal
// zone combo is 80 high and so reaches y 329, past its box's end at 270, because on Windows that
// height includes the dropped list.
DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_ADVANCED_PREFS;
    t.caption = "KELVO-Advanced Preferences";
    // The wide boxes are 286 across with a margin of 7 on either side, which makes 300.
    t.cx = 300;
    // The boxes are stacked with a gap of 6: Mode ends at 47 and Test Duration starts at 53, ends
    // at 137, and so on. Making one taller means moving each row below it and raising this height
    // by the same amount. The buttons end at 351, 7 above the bottom.
    t.cy = 358;
    t.style = dialog_style::kSystemMenu | dialog_style::kModalFrame;
    t.icon = IDI_MAINICON;
    // Each radio group starts with kGroup and the control after it starts the next group, so
    // that checking one radio button clears only its own group.
    t.controls = {
        {-1, ControlKind::GroupBox, "Mode", style::kNone, 7, 7, 140, 40},
        {IDC_MODE_MONITOR, ControlKind::RadioButton, "Monitor", style::kGroup, 15, 19, 100, 10},
        {IDC_MODE_WORKLOAD, ControlKind::RadioButton, "Workload test", style::kNone, 15, 31, 100,
         10},
        {IDC_POLL_FOR_CHANGES, ControlKind::CheckBox, "Poll for Processor changes", style::kGroup,
         155, 19, 138, 10},
        {IDC_RUN_MAX_TEST, ControlKind::CheckBox, "Run Max Text", style::kGroup, 155, 31, 138, 10},

        {-1, ControlKind::GroupBox, "Test Duration (Workload test mode only)", style::kNone, 7, 53,
         286, 84},
        {-1, ControlKind::Static,
         "When the Workload test is selected, each workload power level runs for an explicit period of time prior "
         "to evalutating frequency, throttle and processor performance levels.\r\n\r\nSet the time period: (1 - "
         "1000 minutes/ seconds)",
         style::kNone, 15, 65, 270, 42},
        {IDC_TEST_DURATION, ControlKind::Edit, "", style::kGroup | style::kNumber, 15, 113, 40, 14},
        {IDC_DURATION_SECONDS, ControlKind::RadioButton, "Seconds", style::kGroup, 65, 115, 50, 10},
        {IDC_DURATION_MINUTES, ControlKind::RadioButton, "Minutes", style::kNone, 120, 115, 50, 10},

        {-1, ControlKind::GroupBox, "Poll Period (Monitor and Workload test modes)", style::kGroup,
         7, 143, 286, 60},
        {-1, ControlKind::Static,
         "Set the frequency at which the Monitor or Workload test (if the Poll option is selected) checks for "
         "thermal changes.",
         style::kNone, 15, 155, 270, 24},
        {IDC_POLL_PERIOD, ControlKind::Edit, "", style::kGroup | style::kNumber, 15, 181, 40, 14},
        {-1, ControlKind::Static, "milliseconds", style::kNone, 60, 184, 60, 8},

        {-1, ControlKind::GroupBox, "Thermal Zone (Monitor and Workload test modes)", style::kNone,
         7, 209, 286, 61},
        {-1, ControlKind::Static,
         "Select the thermal zone to be displayed in the temperature graph.  This option may be blank if no "
         "Thermal Zone is exposed through ACPI.",
         style::kNone, 15, 221, 270, 24},
        {IDC_THERMAL_ZONE, ControlKind::DropDownCombo, "", style::kGroup | style::kVScroll, 15, 249,
         180, 80},

        {-1, ControlKind::GroupBox, "On Demand Clock Modulation Control (Monitor mode only)",
         style::kNone, 7, 276, 286, 54},
        {-1, ControlKind::Static,
         "Select the desired On Demand Clock Modulation control mechanism.  This selection is used by the On Demand "
         "Control object when running in Monitor mode. ",
         style::kNone, 15, 288, 270, 24},
        {IDC_CHIPSET_MODULATION, ControlKind::RadioButton, "Chipset", style::kGroup, 15, 316, 60,
         10},
        {IDC_PROCESSOR_MODULATION, ControlKind::RadioButton, "Processor", style::kNone, 80, 316, 60,
         10},

        {1, ControlKind::DefPushButton, "OK", style::kGroup, 188, 337, 50, 14},
        {2, ControlKind::PushButton, "Cancel", style::kNone, 243, 337, 50, 14},
    };
    return t;
}

}  // namespace

const DialogTemplate& AdvancedPrefsDialogTemplate() {
    // A local static is built once, on the first call, even if threads race for it. Callers get a
    // reference to that one object, which lives until the program ends.
    static const DialogTemplate templ = Build();
    return templ;
}
