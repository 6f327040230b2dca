#include "runs/processor_reading.h"

#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "sensing/clock_modulation.h"
#include "shared/trace.h"

std::uint32_t ReadDuty(std::uint32_t processor) {
    std::uint32_t duty = 0;
    if (GetThrottle(&duty, processor, false)) return duty;
    TraceMessage("GetThrottle() failed\n");
    return 0xFF;
}

bool ReadThermalMonitor(std::uint32_t processor) {
    int active = 0;
    return g_ProcessorInfo.TM && GetAutoThrottle(&active, processor) && active;
}

FeedProcessor ForFeed(const ProcessorReading& reading) {
    return {reading.mhz, reading.dts_c, reading.thermal_monitor,
            reading.duty == 0xFF ? 0 : reading.duty};
}
