/*
 * Clears the OS code, the power settings and the system information.
 */
#include "ospm/ospm_reset.h"

#include "ospm/ospm_settings.h"
#include "ospm/ospm_state.h"
#include "ospm/system_info.h"

void ResetOspmState() {
    g_OsCode = 0;
    ResetOspmSettingsState();
    ResetSystemInfoState();
}
