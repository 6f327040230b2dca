#include "ospm/ospm_state.h"

#include <algorithm>

#include "platform/power_records.h"
#include "shared/app_state.h"

std::uint32_t g_OsCode = 0;

std::vector<std::uint8_t> ProcessorInformationBuffer() {
    return std::vector<std::uint8_t>(std::max(ProcessorsInTables(), 2u) *
                                     platform::power::ProcessorPowerInformationSize);
}
