/*
 * Formats the thermal zone records as text lines and shows them in a modeless window that
 * refreshes on a timer. ThermalZoneInfoLines turns the records into strings under the zone lock,
 * and the window then works on those strings without it. Opening the window also sends the lines
 * to the results pane; timer refreshes only rebuild the list. One global owns the window object,
 * and OpenThermalZoneDlg replaces it only when its window is no longer shown.
 */
#include "sensing/thermal_zone_dlg.h"

#include <memory>

#include "platform/ui/front_end.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "sensing/thermal_zones.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"

namespace {

using platform::ui::Message;
using platform::ui::MessageKind;

std::unique_ptr<CThermalZoneDlg> g_ThermalZoneDlg;

// "%d.%0d°C" of tenths of a degree.
std::string Degrees(std::uint32_t tenths) {
    // For example, 573 gives 57.3°C.
    return FormatText("%d.%0d°C", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
}

void AddZone(std::vector<ZoneInfoLine>& out, const ThermalZoneRecord& z) {
    out.push_back({z.ZoneName});  // a name is data, never a format
    out.push_back({FormatText("TC1 : %d             TC2: %d", static_cast<int>(z.ThermalConstant1),
                              static_cast<int>(z.ThermalConstant2))});
    std::string psl = "PSL : ";
    for (int bit = 0; bit < 32; ++bit)
        if (z.Processors >> bit & 1) psl += FormatText("CPU%d, ", bit);
    if (z.Processors == 0) psl += "None  ";
    // Cuts the last separator: bits 0 and 1 give "CPU0, CPU1, ", which loses its final comma and
    // space. "None  " carries two trailing spaces for the same cut.
    psl.resize(psl.size() - 2);
    out.push_back({psl});
    out.push_back({FormatText("TSP : %0d.%0d Sec", static_cast<int>(z.SamplingPeriod / 10),
                              static_cast<int>(z.SamplingPeriod % 10))});
    out.push_back({"PSV : " + Degrees(PassiveTenthsC(z.PassiveTripPoint)) +
                   "    CRT : " + Degrees(ZoneTenthsC(z.CriticalTripPoint))});
    out.push_back({"TMP : " + Degrees(ZoneTenthsC(z.CurrentTemperature))});
    // The count is the firmware's: no more than the record holds.
    std::size_t active =
        std::min<std::size_t>(z.ActiveTripPointCount & 0xFF, std::size(z.ActiveTripPoint));
    // Only the low byte of the count is used, so 0x103 asks for at most 3 lines.
    for (std::size_t a = 0; a < active; ++a)
        out.push_back({FormatText("AC%d  : ", static_cast<int>(a)) +
                       Degrees(ZoneTenthsC(z.ActiveTripPoint[a]))});
    // A spacer between zones for the list; ShowThermalZoneInfo keeps it out of the results pane.
    out.push_back({" ", true});
}

}  // namespace

std::vector<ZoneInfoLine> ThermalZoneInfoLines() {
    std::vector<ZoneInfoLine> out{{"=== Thermal Zone Info ==="}};
    std::lock_guard lock(g_ThermalZonesLock);
    for (std::uint32_t k = 0; k < ZonesPresent(); ++k) AddZone(out, g_ThermalZones[k]);
    return out;
}

CThermalZoneDlg::CThermalZoneDlg(platform::ui::Dialog* parent)
    : Dialog(ThermalZoneDialogTemplate(), parent) {
    route(MessageKind::InitDialog, -1, [this](const Message&) { OnInitDialog(); });
    route(MessageKind::Timer, IDT_ZONE_REFRESH, [this](const Message&) { OnTimer(); });
    route(MessageKind::Command, 1, [this](const Message&) { OnClose(); });
    route(MessageKind::Command, platform::ui::kIdCancel, [this](const Message&) { OnClose(); });
}

void CThermalZoneDlg::ShowThermalZoneInfo(bool to_results) {
    for (const auto& line : ThermalZoneInfoLines()) {
        int index = add_string(IDC_ZONE_LIST, line.text);
        // Scrolls to the line just added, so the list ends up showing its end. A negative index,
        // from a failed add, must not reach the unsigned cast.
        if (auto* l = list(IDC_ZONE_LIST); l && index >= 0)
            l->set_top_index(static_cast<std::size_t>(index));
        if (to_results && !line.list_only) AppendResult(1, line.text);
    }
}

void CThermalZoneDlg::OnInitDialog() {
    ShowThermalZoneInfo(true);
    set_timer(IDT_ZONE_REFRESH, ReadFlags(g_Settings.PollPeriod));
}

void CThermalZoneDlg::OnTimer() {
    reset_content(IDC_ZONE_LIST);
    ShowThermalZoneInfo(false);
    set_timer(IDT_ZONE_REFRESH,
              ReadFlags(g_Settings.PollPeriod));  // a changed period counts from now
}

void CThermalZoneDlg::OnClose() {
    // Stopped first, so that no refresh comes due for a window being destroyed.
    kill_timer(IDT_ZONE_REFRESH);
    if (auto* fe = platform::ui::front_end()) fe->destroy_modeless(*this);
}

// A closed window's object stays until the next one replaces it: it is never deleted from
// inside its own handler.
void OpenThermalZoneDlg(platform::ui::Dialog* owner) {
    auto* fe = platform::ui::front_end();
    // While the window is shown, a second request does nothing; replacing the object then would
    // free a live window.
    if (!fe || (g_ThermalZoneDlg && g_ThermalZoneDlg->shown())) return;
    g_ThermalZoneDlg = std::make_unique<CThermalZoneDlg>(owner);
    fe->show_modeless(*g_ThermalZoneDlg);
}

void CloseThermalZoneDlg() {
    // The window is destroyed through the front end before its object is freed.
    if (g_ThermalZoneDlg && g_ThermalZoneDlg->shown()) g_ThermalZoneDlg->OnClose();
    g_ThermalZoneDlg.reset();
}

CThermalZoneDlg* ThermalZoneDlg() {
    // The result can be a window already closed, so a caller that needs a visible one must check
    // shown() as well as null.
    return g_ThermalZoneDlg.get();
}
