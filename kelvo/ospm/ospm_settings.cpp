#include "ospm/ospm_settings.h"

#include <span>
#include <vector>

#include "common/le_word.h"
#include "ospm/ospm_state.h"
#include "ospm/power_report.h"
#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/power_records.h"
#include "shared/results_pane.h"
#include "shared/text_format.h"
#include "shared/trace.h"

OspmSettings DefaultOspmSettings;
OspmSettings MaxOspmSettings;

namespace {

namespace power = platform::power;

constexpr std::uint32_t WindowsXp = 16;

// One level read with no input; a failure is reported and leaves `out` unused.
bool Query(std::uint32_t level, std::span<std::uint8_t> out) {
    std::uint32_t status = power::call_power_information(level, {}, out);
    if (status == power::STATUS_SUCCESS) return true;
    AppendResult(2, FormatText("CallNtPowerInformation Failed (0x%x)", status));
    return false;
}

// Reads a policy, changes it and writes it back; false (traced with the status) when a call fails.
template <std::size_t N, class Change>
bool Rewrite(std::uint32_t level, const char* what, Change change) {
    std::uint8_t policy[N];
    if (std::uint32_t s = power::call_power_information(level, {}, policy);
        s != power::STATUS_SUCCESS) {
        TraceFormat("%s query failed (0x%x)", what, s);
        return false;
    }
    change(policy);
    if (std::uint32_t s = power::call_power_information(level, policy, policy);
        s != power::STATUS_SUCCESS) {
        TraceFormat("%s set failed (0x%x)", what, s);
        return false;
    }
    return true;
}

}  // namespace

void ReadOspmSettings(OspmSettings* r) {
    std::uint8_t caps[power::SystemPowerCapabilitiesSize];
    if (Query(power::SystemPowerCapabilities, caps)) {
        r->ThermalControl = caps[power::SpcThermalControl] ? 1 : 0;
        r->ProcessorThrottle = caps[power::SpcProcessorThrottle] ? 1 : 0;
    }
    std::uint8_t policy[power::SystemPowerPolicySize];
    if (Query(power::SystemPowerPolicyCurrent, policy)) {
        r->OptimizeForPower = policy[power::SppOptimizeForPower];
        r->FanThrottleTolerance = policy[power::SppFanThrottleTolerance];
        r->ForcedThrottle = policy[power::SppForcedThrottle];
        r->MinThrottle = policy[power::SppMinThrottle];
    }
    std::uint8_t battery[power::SystemBatteryStateSize];
    if (Query(power::SystemBatteryState, battery)) r->AcOnLine = battery[power::SbsAcOnLine];
    std::uint8_t info[power::SystemPowerInformationSize];
    if (Query(power::SystemPowerInformation, info)) r->CoolingMode = info[power::SpiCoolingMode];
    std::vector<std::uint8_t> processors = ProcessorInformationBuffer();  // CPU 0's fields
    if (Query(power::ProcessorInformation, processors)) {
        r->MaxMhz = LeWord(processors, power::PpiMaxMhz);
        r->CurrentMhz = LeWord(processors, power::PpiCurrentMhz);
        r->MhzLimit = LeWord(processors, power::PpiMhzLimit);
        r->MaxIdleState = LeWord(processors, power::PpiMaxIdleState);
        r->CurrentIdleState = LeWord(processors, power::PpiCurrentIdleState);
    }
    if (g_OsCode != WindowsXp) {
        r->DynamicThrottle = DynamicThrottleNotAvailable;
        return;
    }
    std::uint8_t processor_policy[power::ProcessorPowerPolicySize];
    if (Query(power::ProcessorPowerPolicyCurrent, processor_policy))
        r->DynamicThrottle = processor_policy[power::PppDynamicThrottle];
}

int ApplyOspmSettings(OspmSettings* r) {
    // On battery the battery's policies; on AC, and when the source is unknown or unreadable,
    // the AC ones (a plugged-in notebook is the usual bench).
    auto status = platform::power::get_system_power_status();
    // Windows reports 0 for offline, 1 for online and 255 for unknown, so only 0 selects the
    // battery policies; an empty status selects AC as well.
    bool battery = status && status->ACLineStatus == 0;
    std::uint32_t system_level = battery ? power::SystemPowerPolicyDc : power::SystemPowerPolicyAc;
    std::uint32_t processor_level =
        battery ? power::ProcessorPowerPolicyDc : power::ProcessorPowerPolicyAc;
    bool written = Rewrite<power::SystemPowerPolicySize>(
        system_level, "SystemPowerPolicyAc", [&](std::uint8_t* p) {
            p[power::SppFanThrottleTolerance] = r->FanThrottleTolerance;
            p[power::SppForcedThrottle] = r->ForcedThrottle;
        });
    if (!written) return 0;
    // The system policy is already written by now. If this second step fails the function returns
    // 0, but the first change stays in force and the record is not read back.
    if (g_OsCode == WindowsXp &&
        !Rewrite<power::ProcessorPowerPolicySize>(
            processor_level, "ProcessorPowerPolicyAc",
            [&](std::uint8_t* p) { p[power::PppDynamicThrottle] = r->DynamicThrottle; }))
        return 0;
    // The caller's record is overwritten with what the OS now reports, which may differ from what
    // was asked. A query that fails here does not change the result of 1.
    ReadOspmSettings(r);
    return 1;
}

int ApplyDefaultOspmSettings() {
    // CaptureOspmConfigurations must have run before this, or the zeros of an empty record would
    // be written. The shared record itself is passed, so a successful call also refreshes it from
    // the OS.
    return ApplyOspmSettings(&DefaultOspmSettings);
}

void CaptureOspmConfigurations() {
    // This has to happen before any setting is applied; otherwise the defaults would record
    // changed values instead of those found at start-up.
    ReadOspmSettings(&DefaultOspmSettings);
    // The second read supplies the surrounding facts, such as frequencies and power source; the
    // three changeable settings are then replaced.
    ReadOspmSettings(&MaxOspmSettings);
    MaxOspmSettings.DynamicThrottle = 0;  // None
    MaxOspmSettings.FanThrottleTolerance = 100;
    MaxOspmSettings.ForcedThrottle = 100;
}

void ReportOspmSettings(const OspmSettings& r) {
    auto line = [](const std::string& text) { AppendResult(1, text); };
    auto number = [&](const char* format, std::uint32_t v) {
        // The byte-sized fields widen to 32 bits on the way in, and the cast gives %d the int it
        // expects.
        line(FormatText(format, static_cast<int>(v)));
    };
    line("=== OSPM Settings:");
    number("ThermalControl: %d", r.ThermalControl);
    number("ProcessorThrottle: %d", r.ProcessorThrottle);
    number("OptimizeForPower: %d", r.OptimizeForPower);
    number("FanThrottleTolerance: %d", r.FanThrottleTolerance);
    number("ForcedThrottle: %d", r.ForcedThrottle);
    number("MinThrottle: %d", r.MinThrottle);
    number("AcOnLine: %d", r.AcOnLine);
    line(FormatText("CoolingMode: %s", r.CoolingMode ? "Passive" : "Active"));
    line(FormatText("DynamicThrottle: %s", DynamicThrottleName(r.DynamicThrottle)));
    number("Max: %dMhz", r.MaxMhz);
    number("Limit: %dMHz", r.MhzLimit);
    number("MaxIdle: C%d", r.MaxIdleState);
}

void ResetOspmSettingsState() {
    // An empty record has DynamicThrottle 0, which means None and not "not available", until the
    // next capture.
    DefaultOspmSettings = {};
    MaxOspmSettings = {};
}
