/*
 * Shows the OS power settings in a modal dialog and applies the three that can be edited. Fill
 * paints a record into the controls; the two configuration buttons use it on the captured records,
 * so they change nothing in the OS until Apply or OK. OnApply rereads the OS into working_, lays
 * the checked input over it, applies the result and reports it. CaptureOspmConfigurations must
 * have run earlier, or the buttons would offer zeros.
 */
#include "ospm/ospm_settings_dlg.h"

#include <optional>
#include <string>

#include "ospm/ospm_state.h"
#include "platform/ui/front_end.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shared/dialog_numbers.h"
#include "shared/text_format.h"

namespace {

using namespace platform::ui;

constexpr std::uint32_t ChangeableOsCode = 16;  // only Windows XP takes a dynamic throttle policy
constexpr std::uint32_t MaxPercent = 100;

// The position is the policy value, from 0 for None to 3 for Adaptive. Fill adds the names in this
// order and OnApply stores the selected index, so reordering them would apply the wrong policy.
const char* const DynamicThrottleNames[] = {"None", "Constant", "Degrade", "Adaptive"};

bool Changeable() {
    return g_OsCode == ChangeableOsCode;
}

const char* Flag(std::uint32_t value) {
    return value ? "TRUE" : "FALSE";
}

void Box(const std::string& text) {
    message_box({true, ToolCaption, text, Buttons::Ok, Icon::None});
}

// A percentage typed into an edit; a box tells when it is unreadable or above 100.
std::optional<std::uint8_t> ReadPercent(const Dialog& d, int id, const char* unreadable,
                                        const char* invalid) {
    std::optional<std::uint32_t> value = ReadUnsigned(d.text(id));
    if (!value) {
        Box(unreadable);
        return std::nullopt;
    }
    // 100 is accepted and 101 refused. The limit also makes the narrowing below lossless: without
    // it, 300 would turn into 44.
    if (*value > MaxPercent) {
        Box(invalid);
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*value);
}

}  // namespace

COspmSettingsDlg::COspmSettingsDlg() : Dialog(OspmSettingsDialogTemplate()) {
    route(MessageKind::InitDialog, -1, [this](const Message&) { OnInitDialog(); });
    // The captured record is read when the button is pressed, not when the route is set up.
    route(MessageKind::Command, IDC_SELECT_DEFAULT_CONFIG,
          [this](const Message&) { Fill(DefaultOspmSettings); });
    route(MessageKind::Command, IDC_SELECT_MAX_CONFIG,
          [this](const Message&) { Fill(MaxOspmSettings); });
    route(MessageKind::Command, IDC_APPLY, [this](const Message&) { OnApply(); });
    route(MessageKind::Command, kIdOk, [this](const Message&) { OnOK(); });
}

void COspmSettingsDlg::OnInitDialog() {
    ReadOspmSettings(&working_);
    Fill(working_);
}

void COspmSettingsDlg::Fill(const OspmSettings& record) {
    set_text(IDC_FAN_THROTTLE_TOLERANCE, std::to_string(record.FanThrottleTolerance));
    set_text(IDC_FORCED_THROTTLE, std::to_string(record.ForcedThrottle));
    // Fill runs again for each configuration button, so the list is emptied first; otherwise the
    // names would pile up.
    reset_content(IDC_DYNAMIC_THROTTLE);
    if (Changeable()) {
        for (const char* name : DynamicThrottleNames) add_string(IDC_DYNAMIC_THROTTLE, name);
        set_selection(IDC_DYNAMIC_THROTTLE, record.DynamicThrottle);  // beyond the list: none
    } else {
        set_selection(IDC_DYNAMIC_THROTTLE, add_string(IDC_DYNAMIC_THROTTLE, "N/A"));
    }
    set_text(IDC_OPTIMIZE_FOR_POWER, Flag(record.OptimizeForPower));
    set_text(IDC_COOLING_MODE, record.CoolingMode ? "Passive" : "Active");
    set_text(IDC_THERMAL_CONTROL, Flag(record.ThermalControl));
    set_text(IDC_PROCESSOR_THROTTLE, Flag(record.ProcessorThrottle));
    set_text(IDC_MIN_THROTTLE, std::to_string(record.MinThrottle));
    set_text(IDC_POWER_SOURCE, record.AcOnLine ? "AC" : "Battery");
    set_text(IDC_OSPM_MAX_FREQUENCY, FormatText("%d MHz", static_cast<int>(record.MaxMhz)));
    set_text(IDC_MHZ_LIMIT, FormatText("%d MHz", static_cast<int>(record.MhzLimit)));
    set_text(IDC_MAX_IDLE_STATE, FormatText("C%d", static_cast<int>(record.MaxIdleState)));
    // Other systems take none of the three settings, nor a configuration to choose.
    bool changeable = Changeable();
    // Apply and OK are not in this list, so they keep their state on every system.
    for (int id : {IDC_DYNAMIC_THROTTLE, IDC_FAN_THROTTLE_TOLERANCE, IDC_FORCED_THROTTLE,
                   IDC_SELECT_DEFAULT_CONFIG, IDC_SELECT_MAX_CONFIG})
        enable(id, changeable);
}

void COspmSettingsDlg::OnApply() {
    // The facts around the three settings are the OS's now, not those shown.
    ReadOspmSettings(&working_);
    auto fan = ReadPercent(
        *this, IDC_FAN_THROTTLE_TOLERANCE,
        "Unable to read Fan Throttle Toleranace input\r\n\r\nPlease try again.",
        "Fan Throttle Toleranace input invalid\r\nValid range: 0 - 100\r\nPlease try again.");
    if (!fan) return;
    working_.FanThrottleTolerance = *fan;
    auto forced = ReadPercent(
        *this, IDC_FORCED_THROTTLE, "Unable to read Forced Throttle input\r\n\r\nPlease try again.",
        "Forced Throttle input invalid\r\nValid range: 0 - 100\r\nPlease try again.");
    // Nothing reaches the OS until each input has passed. A refusal here leaves the new fan value
    // in working_, which the next OnApply replaces by its fresh read.
    if (!forced) return;
    working_.ForcedThrottle = *forced;
    if (Changeable()) {
        int policy = selection(IDC_DYNAMIC_THROTTLE);
        // A negative index means no selection, as when Fill was given a policy value beyond the
        // four names.
        if (policy < 0) {
            Box("Unable to read Dynamic Throttle input\r\n\r\nPlease try again.");
            return;
        }
        working_.DynamicThrottle = static_cast<std::uint8_t>(policy);
    } else {
        // The list's sole entry, "N/A", has index 0, which would read as None, so the marker is
        // stored instead of the selection.
        working_.DynamicThrottle = DynamicThrottleNotAvailable;
    }
    ApplyOspmSettings(&working_);
    // After a successful apply, working_ has been read back, so the report shows what the OS holds
    // and not just what was typed.
    ReportOspmSettings(working_);
}

void COspmSettingsDlg::OnOK() {
    // OK closes even when a value is refused; the boxes still say why nothing was applied.
    end_dialog(kIdOk);
    // OnApply takes its input from the controls, so they must still be readable after end_dialog.
    OnApply();
}

void RunOspmSettingsDialog() {
    COspmSettingsDlg dialog;
    // Without a front end the dialog is built and destroyed without being shown.
    if (auto* fe = front_end()) fe->run_modal(dialog);
}
