#include "sensing/digital_thermal_sensor.h"

#include <cstdio>

#include "hw/processor_check.h"
#include "hw/support_protocol.h"
#include "platform/debug_output.h"
#include "sensing/sensing_state.h"
#include "shared/text_format.h"
#include "shared/trace.h"

namespace {

// The family and model of a CPUID signature, and those of the processors whose sensor is read.
constexpr std::uint32_t SignatureFamilyModel = 0xFF0;
constexpr std::uint32_t DtsSignatures[] = {0x6E0, 0x6F0, 0x660};

bool HasReadableSensor(std::uint32_t signature) {
    for (std::uint32_t s : DtsSignatures)
        if ((signature & SignatureFamilyModel) == s) return true;
    return false;
}

}  // namespace

int UpdateDigitalReadOut(std::uint32_t processor, std::uint32_t* readout) {
    if (!HasReadableSensor(g_ProcessorInfo.CPUSignature)) return 0;
    std::uint32_t word = 0;
    if (!SendReadDts(processor, &word)) return 0;  // traced by the request
    if (platform::debug::listening()) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "UpdateDigitalReadOut(): MsrValue Returned = 0x%x, temp = %d", word,
                      static_cast<int>(StatusReadout.Of(word)));
        platform::debug::output(line);
    }
    if (StatusOutOfRange.SetIn(word)) return 0;  // outside the sensor's range
    *readout = StatusReadout.Of(word);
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
    MsrRecord record{MsrPlatformId, 0, 0};
    if (!ReadMSR(&record)) {
        TraceMessage("TjMax: ReadMSR() failed.");
        return 0;
    }
    if (PlatformIdTjMax85.SetIn(record.DataB)) g_TjMax = 85;
    return 1;
}
