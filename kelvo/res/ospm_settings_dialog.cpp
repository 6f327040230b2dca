// Dialog 128: the OSPM Settings: the three throttle settings the OS lets the tool change, the
// facts around them, the two thermal configurations to choose from, and Apply.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;
using K = ControlKind;

// Two columns of rows, each a label and its field; the fields of a row share the edits' height
// so that every label sits level with the text beside it.
constexpr int RowTop = 20;
constexpr int RowStep = 18;
constexpr int LeftLabel = 15, LeftField = 100;
constexpr int RightLabel = 170, RightField = 243;
constexpr int FieldWidth = 56;

int Row(int index) {
    return RowTop + index * RowStep;
}

// A label reaches to just before its field.
ControlTemplate Label(const char* text, int x, int row) {
    int field = x == LeftLabel ? LeftField : RightField;
    return {-1, K::Static, text, style::kNone, x, Row(row) + 3, field - 3 - x, 8};
}

// A field that only shows a value: sunken like the main window's readouts.
ControlTemplate Shown(int id, int x, int row) {
    return {id, K::Static, "", style::kSunken, x, Row(row) + 1, FieldWidth, 12};
}

DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_OSPM_SETTINGS;
    t.caption = "KELVO-OSPM Settings/Config";
    t.cx = 310;
    t.cy = 182;
    t.style = dialog_style::kSystemMenu | dialog_style::kModalFrame;
    t.icon = IDI_MAINICON;
    t.controls = {
        {-1, K::GroupBox, "OSPM Settings", style::kNone, 7, 7, 296, Row(6) + 4 - 7},

        Label("Fan Throttle Tolerance:", LeftLabel, 0),
        {IDC_FAN_THROTTLE_TOLERANCE, K::Edit, "", style::kGroup | style::kNumber, LeftField, Row(0),
         FieldWidth, 14},
        Label("Forced Throttle:", LeftLabel, 1),
        {IDC_FORCED_THROTTLE, K::Edit, "", style::kGroup | style::kNumber, LeftField, Row(1),
         FieldWidth, 14},
        Label("Dynamic Throttle:", LeftLabel, 2),
        {IDC_DYNAMIC_THROTTLE, K::DropDownList, "", style::kGroup | style::kVScroll, LeftField,
         Row(2), FieldWidth, 70},
        Label("Optimize for Power:", LeftLabel, 3),
        Shown(IDC_OPTIMIZE_FOR_POWER, LeftField, 3),
        Label("Cooling Mode:", LeftLabel, 4),
        Shown(IDC_COOLING_MODE, LeftField, 4),
        Label("Thermal Control:", LeftLabel, 5),
        Shown(IDC_THERMAL_CONTROL, LeftField, 5),

        Label("Processor Throttle:", RightLabel, 0),
        Shown(IDC_PROCESSOR_THROTTLE, RightField, 0),
        Label("Minimum Throttle:", RightLabel, 1),
        Shown(IDC_MIN_THROTTLE, RightField, 1),
        Label("Power Source:", RightLabel, 2),
        Shown(IDC_POWER_SOURCE, RightField, 2),
        Label("Max Frequency:", RightLabel, 3),
        Shown(IDC_OSPM_MAX_FREQUENCY, RightField, 3),
        Label("Limit:", RightLabel, 4),
        Shown(IDC_MHZ_LIMIT, RightField, 4),
        Label("Max Idle:", RightLabel, 5),
        Shown(IDC_MAX_IDLE_STATE, RightField, 5),

        {IDC_SELECT_DEFAULT_CONFIG, K::PushButton, "Select Default Thermal Configuration",
         style::kGroup, 7, 140, 145, 14},
        {IDC_SELECT_MAX_CONFIG, K::PushButton, "Select Max Thermal Configuration", style::kNone,
         158, 140, 145, 14},

        {1, K::DefPushButton, "OK", style::kGroup, 143, 161, 50, 14},
        {IDC_APPLY, K::PushButton, "Apply", style::kNone, 198, 161, 50, 14},
        {2, K::PushButton, "Cancel", style::kNone, 253, 161, 50, 14},
    };
    return t;
}

}  // namespace

const DialogTemplate& OspmSettingsDialogTemplate() {
    static const DialogTemplate templ = Build();
    return templ;
}
