// The Thermal Zone Info dialog (IDD_THERMAL_ZONE_INFO): every zone's constants, trip points and
// temperature as the latest read left them, refreshed each poll period. Modeless, at most one.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

struct ZoneInfoLine {
    std::string text;
    bool list_only = false;  // the blank line between zones
};
// The lines for the zones present (holds the zone table's lock while reading it).
std::vector<ZoneInfoLine> ThermalZoneInfoLines();

class CThermalZoneDlg : public platform::ui::Dialog {
public:
    explicit CThermalZoneDlg(platform::ui::Dialog* parent = nullptr);
    void ShowThermalZoneInfo(bool to_results);
    void OnClose();  // button 1: the timer stops, the window goes

private:
    void OnInitDialog();
    void OnTimer();
};

void OpenThermalZoneDlg(
    platform::ui::Dialog* owner);  // the menu command's window, owned by the main window
void CloseThermalZoneDlg();        // the window goes with its owner
CThermalZoneDlg* ThermalZoneDlg();
