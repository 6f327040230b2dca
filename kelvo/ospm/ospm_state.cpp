#include "ospm/ospm_state.h"

#include "ospm/ospm_settings.h"
#include "ospm/system_info.h"

std::uint32_t g_OsCode = 0;

void ResetOspmState() {
    g_OsCode = 0;
    ResetOspmSettingsState();
    ResetSystemInfoState();
}
