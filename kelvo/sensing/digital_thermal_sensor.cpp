#include "sensing/digital_thermal_sensor.h"

#include <cstdio>

#include "hw/processor_check.h"
#include "hw/support_protocol.h"
#include "platform/debug_output.h"
#include "sensing/sensing_state.h"
#include "shared/text_format.h"
#include "shared/trace.h"

int UpdateDigitalReadOut(std::uint32_t processor, std::uint32_t* readout) {
    std::uint32_t family_model = g_ProcessorInfo.CPUSignature & 0xFF0;
    if (family_model != 0x6E0 && family_model != 0x6F0 && family_model != 0x660) return 0;
    std::uint32_t word = 0;
    if (!SendReadDts(processor, &word)) return 0;  // traced by the request
    if (platform::debug::listening()) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "UpdateDigitalReadOut(): MsrValue Returned = 0x%x, temp = %d", word,
                      static_cast<int>((word >> 16) & 0x7F));
        platform::debug::output(line);
    }
    if (word & 0x10) return 0;  // outside the sensor's range
    *readout = (word >> 16) & 0x7F;
    return 1;
}

std::optional<int> DigitalTemperature(std::uint32_t processor) {
    std::uint32_t readout = 0;
    if (!UpdateDigitalReadOut(processor, &readout)) return std::nullopt;
    return g_TjMax - static_cast<int>(readout);
}

std::string TemperatureText(std::optional<int> celsius) {
    return celsius ? FormatText("%d", *celsius) : FormatText(">%d", g_TjMax);
}

std::string TemperatureText(bool valid, std::uint32_t readout) {
    return TemperatureText(valid ? std::optional<int>(g_TjMax - static_cast<int>(readout))
                                 : std::nullopt);
}

int DetermineTjMax() {
    g_TjMax = 100;
    const CpuIdInfo& id = g_CpuIdInfo;
    bool has_register =
        id.Family == 6 && (id.Model == 14 || id.Model == 6 || (id.Model == 15 && id.Stepping >= 4));
    if (!has_register) return 1;
    MsrRecord record{0xEE, 0, 0};
    if (!ReadMSR(&record)) {
        TraceMessage("TjMax: ReadMSR() failed.");
        return 0;
    }
    if (record.DataB & 0x40000000) g_TjMax = 85;
    return 1;
}
