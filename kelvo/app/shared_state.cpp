/*
 * Calls each part's reset in a fixed order, with the testing part first; a new part with global
 * state needs its own call added here.
 */
#include "app/shared_state.h"

#include "app/help_file.h"
#include "app/part_entries.h"
#include "hw/hw_reset.h"
#include "ospm/ospm_reset.h"
#include "sensing/sensing_reset.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "testing/testing_reset.h"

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
