#include "app/shared_state.h"

#include "app/help_file.h"
#include "app/part_entries.h"
#include "hw/hw_state.h"
#include "ospm/ospm_state.h"
#include "sensing/sensing_state.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "testing/testing_state.h"

void ResetSharedState() {
    ResetTestingState();  // first: its threads read everything below
    ResetAppState();
    ResetHelpFilePath();
    ResetPartEntries();
    ResetSettingsState();
    ResetHwState();
    ResetSensingState();
    ResetOspmState();
}
