#include "sensing/dts_info_dlg.h"

#include "hw/support_protocol.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/sensing_state.h"
#include "shared/app_state.h"
#include "shared/results_pane.h"
#include "shared/text_format.h"

namespace {

// The interrupt enables of the thermal interrupt word, as the dialog lists them.
struct EnableLine {
    WordField bit;
    const char* enabled;
    const char* disabled;
};
constexpr EnableLine kEnables[] = {
    {InterruptHighEnable, "High Temperature Interrupt Enable : Enabled ",
     "High Temperature Interrupt Enable : Disabled "},
    {InterruptLowEnable, "Low Temperature Interrupt Enable  : Enabled ",
     "Low Temperature Interrupt Enable  : Disabled "},
    {InterruptThermtripEnable, "THERMTRIP# Interrupt Enable      : Enabled ",
     "THERMTRIP# Interrupt Enable      : Disabled "},
    {InterruptForcprEnable, "FORCPR# Interrupt Enable             : Enabled ",
     "FORCPR# Interrupt Enable             : Disabled "},
    {InterruptOverheatEnable, "Overheat Interrupt Enable               : Enabled ",
     "Overheat Interrupt Enable               : Disabled "},
};

}  // namespace

CDtsInfoDlg::CDtsInfoDlg() : Dialog(DtsInfoDialogTemplate()) {
    route(platform::ui::MessageKind::InitDialog, -1,
          [this](const platform::ui::Message&) { OnInitDialog(); });
}

void CDtsInfoDlg::Add(const std::string& line, bool to_results) {
    // Scrolls to the line just added, so the end of the list stays in view.
    set_top_index_after(add_string(IDC_DTS_LIST, line));
    if (to_results) AppendResult(1, line);
}

void CDtsInfoDlg::set_top_index_after(int index) {
    // A negative index or a missing list control leaves the scroll position alone.
    if (auto* l = list(IDC_DTS_LIST); l && index >= 0)
        l->set_top_index(static_cast<std::size_t>(index));
}

void CDtsInfoDlg::OnInitDialog() {
    Add("=== Digital Thermal Sensor Info ===", true);
    for (std::uint32_t n = 0; n < g_ProcessorCount; ++n) {
        Add(FormatText("==Processor %d details== :", static_cast<int>(n)), true);
        std::uint32_t w = 0;
        if (!SendGetDtsInfo(n, &w)) return;  // traced; later processors are not shown
        Add(Threshold1Enabled.SetIn(w)
                ? FormatText("Threshold#1 : Enabled,  %d °C ",
                             g_TjMax - static_cast<int>(Threshold1Value.Of(w)))
                : std::string("Threshold#1 : Disabled "),
            true);
        Add(Threshold2Enabled.SetIn(w)
                ? FormatText("Threshold#2 : Enabled,  %d °C",
                             g_TjMax - static_cast<int>(Threshold2Value.Of(w)))
                : std::string("Threshold#2 : Disabled "),
            true);
        for (const auto& e : kEnables) Add(e.bit.SetIn(w) ? e.enabled : e.disabled, true);
        Add(" ", false);
    }
}
