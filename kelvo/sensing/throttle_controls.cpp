/*
 * Runs the level combos and Start/Stop buttons of two processors. The button captions double as
 * state: a press reads them to decide between engaging the selected level and releasing the
 * processor. Combo entries are positions in a list of four or eight, so filling, showing and
 * pressing all take the list length from ThrottleEntries. Filling comes before showing, which
 * selects entries by position.
 */
#include "sensing/throttle_controls.h"

#include <string>

#include "hw/processor_check.h"
#include "hw/support_protocol.h"
#include "platform/ui/message_box.h"
#include "res/resource_ids.h"
#include "sensing/clock_modulation.h"
#include "sensing/sensing_state.h"
#include "sensing/throttle_entries.h"
#include "shared/app_state.h"
#include "shared/main_window.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

namespace {

// Every number but 0 maps to the second processor's control, so callers keep p below 2.
int Combo(std::uint32_t p) {
    return p == 0 ? IDC_CPU0_THROTTLE_LEVEL : IDC_CPU1_THROTTLE_LEVEL;
}
int Button(std::uint32_t p) {
    return p == 0 ? IDC_CPU0_THROTTLE : IDC_CPU1_THROTTLE;
}

// The chipset's field at offset 2 is two bits wide: four levels; otherwise eight.
int ThrottleEntries() {
    std::lock_guard lock(g_ClockModulationLock);
    return g_ClockModulation.Chipset.DutyOffset == 2 ? 4 : 8;
}

std::string ButtonText(std::uint32_t p) {
    return g_MainDlg->text(Button(p)).substr(0, 80);
}

// Reverses ShowThrottleEngaged; the "Start" caption makes the next press engage again.
void Release(std::uint32_t p) {
    DisengageThrottle(p);
    g_MainDlg->enable(Combo(p), true);
    g_MainDlg->set_text(Button(p), "Start");
}

}  // namespace

void FillThrottleCombos() {
    if (!g_MainDlg) return;
    // The order matters, since the position is the entry number that gets scaled to a level: entry
    // 3 is 37.5% here but 75% among the quarters.
    static constexpr const char* Eighths[] = {"0%",  "12.5%", "25%", "37.5%",
                                              "50%", "62.5%", "75%", "87.5%"};
    static constexpr const char* Quarters[] = {"0%", "25%", "50%", "75%"};
    bool quarters = ThrottleEntries() == 4;
    for (std::uint32_t p = 0; p < 2; ++p) {
        // Emptying the combo first keeps a repeated call from doubling the entries.
        g_MainDlg->reset_content(Combo(p));
        if (quarters)
            for (const char* entry : Quarters) g_MainDlg->add_string(Combo(p), entry);
        else
            for (const char* entry : Eighths) g_MainDlg->add_string(Combo(p), entry);
    }
}

// The main window must be up, as g_MainDlg is used here without a test.
bool ShowThrottleStates() {
    int entries = ThrottleEntries();
    for (std::uint32_t n = 0; n < g_ProcessorCount; ++n) {
        std::uint32_t duty = 0, width = 0;
        if (!GetThrottle(&duty, n, true, &width)) {
            TraceMessage("ThrottleDialogProc: GetThrottle() returns error");
            return false;
        }
        // Processors past the second are still read above, so a failure on one of them also ends
        // the refresh with false.
        if (n > 1) continue;  // the window has controls for two processors
        int entry = ThrottleEntryOf(duty, width, entries);
        g_MainDlg->set_selection(Combo(n), entry);
        // ThrottleEntryOf gives 0 for a duty of 0 alone, so any other entry means that the clock
        // is being modulated.
        if (entry != 0) {
            g_ModulationEngaged = true;
            g_MainDlg->set_text(Button(n), "Stop");
        }
    }
    return true;
}

bool PressThrottleButton(std::uint32_t p) {
    if (p > 1 || !g_MainDlg) return false;
    std::uint32_t other = 1 - p;
    std::string mine = ButtonText(p), theirs = ButtonText(other);
    if (theirs == "Start" && mine == "Start") g_ModulationEngaged = true;
    if (theirs == "Start" && mine == "Stop") g_ModulationEngaged = false;
    if (mine == "Start") {
        int entry = g_MainDlg->selection(Combo(p));
        if (entry < 0) {
            platform::ui::message_box(
                {true, ToolCaption,
                 "Unable to read Throttle Level input value\r\n\r\nPlease try again.",
                 platform::ui::Buttons::Ok, platform::ui::Icon::None});
            g_ModulationEngaged = !g_ModulationEngaged;
            return false;
        }
        if (entry == 0) {
            g_ModulationEngaged = false;
            return false;
        }
        // The entry is scaled to the field's width: entry 1 of 4, or 25%, becomes level 2 of 8
        // with a 3-bit field.
        SetThrottle(ThrottleLevelOf(entry, ThrottleEntries(), TargetDutyWidth()), p);
        return true;
    }
    if (mine != "Stop") return false;
    Release(p);
    bool chipset = !(ReadFlags(g_Settings.TestFlags) & ProcessorClockModulation);
    // The processor block is the package's: releasing one processor releases both.
    if (chipset && (p == 1 || g_ProcessorInfo.DualCore)) Release(other);
    return false;
}

void ShowThrottleEngaged(std::uint32_t p) {
    if (p > 1 || !g_MainDlg) return;
    // The level cannot be changed while it is engaged; Release enables the combo again.
    g_MainDlg->enable(Combo(p), false);
    g_MainDlg->set_text(Button(p), "Stop");
}
