/*
 * Puts the sensing globals back to zero or false, then resets each part in turn. The graph window
 * and recorder go before the feed, whose reset drops the listeners that are left.
 */
#include "sensing/sensing_reset.h"

#include "sensing/data_log.h"
#include "sensing/graph_dlg.h"
#include "sensing/graph_recorder.h"
#include "sensing/log_port.h"
#include "sensing/readings_feed.h"
#include "sensing/sensing_state.h"
#include "sensing/thermal_zone_dlg.h"
#include "sensing/thermal_zones.h"

void ResetSensingState() {
    g_TjMax = 0;
    for (auto& duty : g_DutyValue) duty = 0;
    g_ModulationEngaged = false;
    ResetThermalZonesState();
    ResetDataLogState();
    ResetLogPortState();
    CloseThermalZoneDlg();
    CloseGraphDlg();
    ResetGraphState();
    ResetReadingsFeed();
}
