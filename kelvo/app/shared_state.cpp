#include "app/shared_state.h"

#include "app/help_file.h"
#include "app/tool_entries.h"
#include "hw/hw_reset.h"
#include "ospm/ospm_reset.h"
#include "runs/runs_reset.h"
#include "sensing/sensing_reset.h"
#include "shared/app_state.h"
#include "shared/settings.h"

void ResetSharedState() {
    ResetRunsState();  // first: its threads read everything below
    ResetAppState();
    ResetHelpFilePath();
    ResetToolEntries();
    ResetSettingsState();
    ResetHwState();
    ResetSensingState();
    ResetOspmState();
}
