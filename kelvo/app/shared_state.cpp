#include "app/shared_state.h"

#include "app/app_state.h"
#include "app/part_entries.h"
#include "app/settings.h"
#include "hw/hw_state.h"
#include "ospm/ospm_state.h"
#include "sensing/sensing_state.h"
#include "testing/testing_state.h"

void ResetSharedState() {
    ResetAppState();
    ResetPartEntries();
    ResetSettingsState();
    ResetTestingState();  // first: its threads use the driver and the sensors
    ResetHwState();
    ResetSensingState();
    ResetOspmState();
}
