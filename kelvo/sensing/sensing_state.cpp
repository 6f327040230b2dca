#include "sensing/sensing_state.h"

#include "sensing/data_log.h"
#include "sensing/graph_dlg.h"
#include "sensing/graph_recorder.h"
#include "sensing/log_port.h"
#include "sensing/thermal_zone_dlg.h"
#include "sensing/thermal_zones.h"

std::int32_t g_TjMax = 0;
std::atomic<std::uint32_t> g_DutyValue[MaxProcessors];
std::atomic<bool> g_ModulationEngaged{false};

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
}
