// Dialog 102: the main window. Processor details at the top, the CPU Monitor section with the
// two CPU panels and their big readouts, the CPU Control section (or the Test Mode group in
// its place), the command buttons and the results pane.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using namespace platform::ui;
using K = ControlKind;

// Takes the style after the rectangle, where it can be left out, and puts it back in the place
// ControlTemplate expects, before x. The order of arguments here therefore differs from the brace
// rows of the other dialogs. A resource can only be given together with a style, which is why the
// logo row spells out kNone.
ControlTemplate C(int id, K kind, const char* text, int x, int y, int cx, int cy,
                  std::uint32_t st = style::kNone, int resource = 0) {
    return {id, kind, text, st, x, y, cx, cy, resource};
}

DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_MAIN;
    t.caption = "Orvan® Kelvo";
    t.cx = 348;
    t.cy = 343;
    t.style = dialog_style::kSystemMenu | dialog_style::kMinimizeBox | dialog_style::kModalFrame |
              dialog_style::kAppWindow;
    t.menu = IDR_MAINMENU;
    t.icon = IDI_MAINICON;
    const std::uint32_t readout = style::kSunken | style::kCentered;
    t.controls = {
        // Processor details.
        C(-1, K::StaticBitmap, "", 7, 7, 62, 52, style::kNone, IDB_LOGO),
        C(-1, K::GroupBox, "Processor Details", 76, 3, 265, 58),
        C(-1, K::Static, "Processor  :", 84, 15, 100, 8, style::kAlignColons),
        C(IDC_PROCESSOR_NAME, K::Static, "---", 188, 15, 146, 8),
        C(-1, K::Static, "CPUID      :", 84, 26, 100, 8, style::kAlignColons),
        C(IDC_CPUID_MODEL, K::Static, "---", 188, 26, 146, 8),
        C(-1, K::Static, "Maximum Frequency          :", 84, 37, 100, 8, style::kAlignColons),
        C(IDC_MAX_FREQUENCY, K::Static, "---", 188, 37, 146, 8),
        C(-1, K::Static, "ACPI Thermal Zone Temp  :", 84, 48, 100, 8, style::kAlignColons),
        C(IDC_ZONE_TEMP, K::Static, " ---", 188, 48, 146, 8),

        // CPU Monitor.
        C(IDC_MONITOR_SECTION, K::Static, "CPU Monitor", 7, 65, 334, 10, style::kCentered),
        C(-1, K::GroupBox, "CPU 0", 7, 77, 164, 78),
        C(IDC_CPU0_TEMP_LABEL, K::Static, "Digital Temp (°C)", 14, 89, 72, 8, style::kCentered),
        C(IDC_CPU0_TEMP, K::Static, "--", 14, 99, 72, 28, readout),
        C(IDC_CPU0_FREQ_LABEL, K::Static, "Frequency (MHz)", 92, 89, 72, 8, style::kCentered),
        C(IDC_CPU0_FREQ, K::Static, "--", 92, 99, 72, 28, readout),
        C(IDC_CPU0_CSTATE_LABEL, K::Static, " C State  :", 14, 136, 40, 8),
        C(IDC_CPU0_CSTATE, K::Static, "--", 56, 134, 30, 11, style::kSunken | style::kCentered),
        C(IDC_CPU0_TM, K::Static, "Thermal Monitor Idle", 90, 134, 78, 11, style::kCentered),
        C(-1, K::GroupBox, "CPU 1", 177, 77, 164, 78),
        C(IDC_CPU1_TEMP_LABEL, K::Static, "Digital Temp (°C)", 184, 89, 72, 8, style::kCentered),
        C(IDC_CPU1_TEMP, K::Static, "--", 184, 99, 72, 28, readout),
        C(IDC_CPU1_FREQ_LABEL, K::Static, "Frequency (MHz)", 262, 89, 72, 8, style::kCentered),
        C(IDC_CPU1_FREQ, K::Static, "--", 262, 99, 72, 28, readout),
        C(IDC_CPU1_CSTATE_LABEL, K::Static, " C State  :", 184, 136, 40, 8),
        C(IDC_CPU1_CSTATE, K::Static, "--", 226, 134, 30, 11, style::kSunken | style::kCentered),
        C(IDC_CPU1_TM, K::Static, "Thermal Monitor Idle", 260, 134, 78, 11, style::kCentered),

        // CPU Control, and the Test Mode group that takes its place in Workload test mode.
        C(IDC_CONTROL_SECTION, K::Static, "CPU Control", 7, 160, 334, 10, style::kCentered),
        C(IDC_CPU0_CONTROL_GROUP, K::GroupBox, "CPU 0", 7, 172, 164, 50),
        C(IDC_CPU0_LEVEL_LABEL, K::Static, "Workload  Level ", 14, 186, 64, 8),
        C(IDC_CPU0_LEVEL, K::DropDownList, "", 80, 184, 50, 80, style::kVScroll),
        C(IDC_CPU0_WORKLOAD, K::PushButton, "Start", 134, 183, 32, 14),
        C(IDC_CPU0_THROTTLE_LABEL, K::Static, "On demand throttle", 14, 205, 64, 8),
        C(IDC_CPU0_THROTTLE_LEVEL, K::DropDownList, "", 80, 203, 50, 80,
          style::kSorted | style::kVScroll),
        C(IDC_CPU0_THROTTLE, K::PushButton, "Start", 134, 202, 32, 14),
        C(IDC_CPU1_CONTROL_GROUP, K::GroupBox, "CPU 1", 177, 172, 164, 50),
        C(IDC_CPU1_LEVEL_LABEL, K::Static, "Workload  Level", 184, 186, 64, 8),
        C(IDC_CPU1_LEVEL, K::DropDownList, "", 250, 184, 50, 80, style::kVScroll),
        C(IDC_CPU1_WORKLOAD, K::PushButton, "Start", 304, 183, 32, 14),
        C(IDC_CPU1_THROTTLE_LABEL, K::Static, "On demand throttle", 184, 205, 64, 8),
        C(IDC_CPU1_THROTTLE_LEVEL, K::DropDownList, "", 250, 203, 50, 80,
          style::kSorted | style::kVScroll),
        C(IDC_CPU1_THROTTLE, K::PushButton, "Start", 304, 202, 32, 14),
        C(IDC_TEST_MODE_GROUP, K::GroupBox, "Test Mode", 7, 172, 334, 50, style::kHidden),
        C(IDC_TEST_PROGRESS_LABEL, K::Static, "Test Progress:", 14, 193, 52, 8, style::kHidden),
        C(IDC_TEST_PROGRESS_LOW, K::Static, "0%", 68, 193, 14, 8, style::kHidden),
        C(IDC_TEST_PROGRESS, K::ProgressBar, "", 84, 191, 222, 12, style::kHidden),
        C(IDC_TEST_PROGRESS_HIGH, K::Static, "100%", 310, 193, 24, 8, style::kHidden),

        // Commands.
        C(IDC_START_STOP, K::DefPushButton, "&Start Monitor", 7, 228, 82, 16),
        C(IDC_START_LOGGING, K::PushButton, "Start &Logging", 95, 228, 82, 16),
        C(IDC_OUTPUT_RESULTS, K::PushButton, "O&utput Results", 183, 228, 82, 16),

        // Results pane.
        C(-1, K::Static, "Results :", 7, 250, 60, 8),
        C(IDC_RESULTS, K::ListBox, "", 7, 260, 334, 78,
          style::kNoSelection | style::kHScroll | style::kVScroll),
    };
    return t;
}

}  // namespace

const DialogTemplate& MainDialogTemplate() {
    // Built on the first call only; later calls return the same object, so the reference can be
    // kept.
    static const DialogTemplate templ = Build();
    return templ;
}
