/*
 * Shows the stored test flags and poll period in the dialog's controls and turns the controls back
 * into settings on OK. Both directions work on g_Settings: the flags word packs the option bits,
 * the thermal zone index and, above them, the test duration in seconds. OK checks the two number
 * fields, and only when both pass does it save the settings and close the dialog.
 */
#include "app/advanced_prefs_dlg.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hw/processor_check.h"
#include "platform/ui/front_end.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/thermal_zones.h"
#include "shared/dialog_numbers.h"
#include "shared/settings.h"
#include "shared/settings_store.h"
#include "shared/text_format.h"

namespace {

using namespace platform::ui;

// These low 12 bits are cleared before the controls are read, so an unchecked box turns its option
// off. Flag bits above them carry over from the stored value.
constexpr std::uint32_t OptionBits = 0xFFF;  // the bits the dialog decides anew on OK
constexpr std::uint32_t MaxDurationUnits = 1000;

void Box(const std::string& text) {
    message_box({true, ToolCaption, text, Buttons::Ok, Icon::None});
}

}  // namespace

CAdvancedPrefsDlg::CAdvancedPrefsDlg() : Dialog(AdvancedPrefsDialogTemplate()) {
    route(MessageKind::InitDialog, -1, [this](const Message&) { OnInitDialog(); });
    route(MessageKind::Command, kIdOk, [this](const Message&) { OnOK(); });
}

void CAdvancedPrefsDlg::OnInitDialog() {
    std::uint32_t flags = ReadFlags(g_Settings.TestFlags);
    set_check(flags & MonitorMode ? IDC_MODE_MONITOR : IDC_MODE_WORKLOAD, 1);
    std::uint32_t seconds = TestDurationSeconds(flags);
    // The duration is stored in seconds whichever unit is chosen; the flag only selects how it is
    // shown. With minutes, 300 shows as 5, and a remainder is dropped: 90 shows as 1.
    if (flags & DurationInSeconds) {
        set_check(IDC_DURATION_SECONDS, 1);
        set_text(IDC_TEST_DURATION, std::to_string(seconds));
    } else {
        set_check(IDC_DURATION_MINUTES, 1);
        set_text(IDC_TEST_DURATION, std::to_string(seconds / 60));
    }
    set_check(IDC_POLL_FOR_CHANGES, flags & PollForChanges ? 1 : 0);
    set_check(IDC_RUN_MAX_TEST, flags & RunMaxTest ? 1 : 0);
    FillThermalZones();
    set_text(IDC_POLL_PERIOD, std::to_string(ReadFlags(g_Settings.PollPeriod)));
    // With TC zero the chipset button is checked whatever the flag says, and both buttons are
    // disabled. OK then stores the flag as off, since the processor button is not checked.
    bool tc = g_ProcessorInfo.TC != 0;
    set_check(tc && (flags & ProcessorClockModulation) ? IDC_PROCESSOR_MODULATION
                                                       : IDC_CHIPSET_MODULATION,
              1);
    if (!tc) {
        enable(IDC_CHIPSET_MODULATION, false);
        enable(IDC_PROCESSOR_MODULATION, false);
    }
}

void CAdvancedPrefsDlg::SelectZoneEntry(int index) {
    set_selection(IDC_THERMAL_ZONE, index);
    // The combo box's edit field shows the entry selected, as the system's combo boxes do.
    set_text(IDC_THERMAL_ZONE,
             item_text(IDC_THERMAL_ZONE, selection(IDC_THERMAL_ZONE)).value_or(""));
}

// Entries are added in table order, so an entry's position in the list is the zone index that OnOK
// stores. With no zones, the placeholder text becomes the selected entry.
void CAdvancedPrefsDlg::FillThermalZones() {
    if (!ReadThermalZones()) {
        SelectZoneEntry(add_string(IDC_THERMAL_ZONE, "No Thermal Zones available"));
        return;
    }
    // The names are copied out so that the table is not held while the window changes.
    std::vector<std::string> names;
    {
        // The lock covers only the copying; it is released at the end of this block, before the
        // list is filled.
        std::lock_guard lock(g_ThermalZonesLock);
        for (std::uint32_t i = 0, n = ZonesPresent(); i < n && i < MaxThermalZones; ++i)
            names.push_back(FieldText(g_ThermalZones[i].ZoneName));
    }
    for (const auto& name : names) add_string(IDC_THERMAL_ZONE, name);
    // An index beyond the zones present selects nothing.
    SelectZoneEntry(static_cast<int>(ThermalZoneIndex(ReadFlags(g_Settings.TestFlags))));
}

// Builds a new flags word from the controls, then validates duration and poll period. A bad entry
// brings a message and leaves the dialog open for another try.
void CAdvancedPrefsDlg::OnOK() {
    std::uint32_t flags = ReadFlags(g_Settings.TestFlags) & ~OptionBits;
    int zone = selection(IDC_THERMAL_ZONE);
    if (zone < 0)
        Box("Unable to read Thermal Zone selection\r\n\r\nPlease try again.");
    else
        flags |= (static_cast<std::uint32_t>(zone) << ThermalZoneIndexShift) & ThermalZoneIndexMask;
    if (checked(IDC_MODE_MONITOR)) flags |= MonitorMode;
    if (checked(IDC_POLL_FOR_CHANGES)) flags |= PollForChanges;
    if (checked(IDC_RUN_MAX_TEST)) flags |= RunMaxTest;
    if (checked(IDC_PROCESSOR_MODULATION)) flags |= ProcessorClockModulation;

    bool valid = true;
    std::optional<std::uint32_t> read = ReadUnsigned(text(IDC_TEST_DURATION));
    if (!read) {
        Box("Unable to read test duration input value\r\n\r\nPlease try again.");
        valid = false;
    }
    // Text that cannot be read counts as 0, which the range check below refuses as well.
    std::uint32_t duration = read.value_or(0);
    if (checked(IDC_DURATION_SECONDS)) flags |= DurationInSeconds;
    if (duration >= 1 && duration <= MaxDurationUnits) {
        // At most 1000 minutes: 60000 seconds, within the 16 bits above the flags.
        std::uint32_t seconds = flags & DurationInSeconds ? duration : duration * 60;
        // Keeps the bits below the shift and replaces the duration above them: 5 minutes become
        // 300 seconds, stored as 300 << TestDurationShift. An entry out of range skips this, so
        // the old duration stays in the word.
        flags = (flags & ((1u << TestDurationShift) - 1)) | seconds << TestDurationShift;
    } else {
        // Unsigned, so that a large number shows as it was typed.
        Box(FormatText(
            "A test duration %u is out-of-range\r\n\r\nPlease enter a duration in the range of 1 to 1000 "
            "minutes",
            duration));
        valid = false;
    }
    WriteFlags(g_Settings.TestFlags, flags);

    std::optional<std::uint32_t> poll = ReadUnsigned(text(IDC_POLL_PERIOD));
    if (!poll) {
        Box("Unable to read Poll Period input value\r\n\r\nPlease try again.");
        return;
    }
    WriteFlags(g_Settings.PollPeriod, *poll);
    if (!valid) return;
    SaveSettings(&g_Settings);
    end_dialog(kIdOk);
}

void RunAdvancedPreferencesDialog() {
    CAdvancedPrefsDlg dialog;
    // Without a front end there is nothing to run the dialog on, and the call returns at once.
    if (auto* fe = front_end()) fe->run_modal(dialog);
}
