/*
 * Reads the operating system's power records one after another and writes them to the results pane
 * as text. ShowAllOspmSettings picks the records and their sizes; Section queries each into a
 * fresh buffer and hands the bytes to that record's printer, or writes a failure line and lets the
 * next one run. The printers pull fields out by byte offset and pass them to small formatting
 * helpers. Nothing is kept between calls, but g_ProcessorCount and g_OsCode have to be set
 * beforehand, as they decide how many processors are listed and whether the processor policy
 * appears.
 */
#include "ospm/power_report.h"

#include <algorithm>
#include <span>
#include <vector>

#include "common/le_word.h"
#include "ospm/ospm_state.h"
#include "platform/power.h"
#include "platform/power_policy.h"
#include "platform/power_records.h"
#include "shared/app_state.h"
#include "shared/results_pane.h"
#include "shared/text_format.h"

namespace {

namespace power = platform::power;
using Bytes = std::span<const std::uint8_t>;

// The code ReportOsVersion returns for a 5.1 or later 5.x workstation. DynamicThrottleName uses it
// as a lower limit, ShowAllOspmSettings as an exact match.
constexpr std::uint32_t WindowsXp = 16;
// Sets both the size of the query buffer and the cap on the loop in ProcessorInfo, so that the
// loop can't run past the buffer.
constexpr std::uint32_t ProcessorSlots = 32;  // the processor section's buffer
constexpr std::uint32_t MaxPolicies = 3;      // the processor policy holds three

void Line(const std::string& text) {
    AppendResult(1, text);
}
// The value is printed as a signed int, so a word of 0xFFFFFFFF shows as -1.
void Number(const char* format, std::uint32_t v) {
    Line(FormatText(format, static_cast<int>(v)));
}
// Any nonzero byte counts as TRUE, not just 1.
void Flag(const char* format, std::uint8_t v) {
    Line(FormatText(format, v ? "TRUE" : "FALSE"));
}
void State(const char* format, std::uint32_t v) {
    Line(FormatText(format, SystemPowerStateName(v)));
}
// The offset is that of the policy within the whole record, which lets one reader serve both
// top-level policies and those nested in a discharge level. The three words must stay in the
// member order of PowerActionPolicy, because the braces fill it by position.
void Action(const char* label, Bytes b, std::size_t at) {
    ReportActionPolicy(label, {LeWord(b, at + power::ApAction), LeWord(b, at + power::ApFlags),
                               LeWord(b, at + power::ApEventCode)});
}

// A section's query: its report, or its failure line.
template <std::size_t N, class Report>
void Section(std::uint32_t level, Report report) {
    // The vector starts zeroed, so bytes that a successful query leaves unwritten read as 0. N
    // must cover the highest offset the printer reads, since the printers index the span without a
    // check.
    std::vector<std::uint8_t> buffer(N);
    std::uint32_t status = power::call_power_information(level, {}, buffer);
    // A failure ends this section only; its heading isn't printed either, because the printer
    // writes that.
    if (status != power::STATUS_SUCCESS) {
        AppendResult(2, FormatText("CallNtPowerInformation Failed (0x%x)", status));
        return;
    }
    report(Bytes(buffer));
}

void Capabilities(Bytes b) {
    Line("=== System Power Capabilities:");
    Flag("PowerButtonPresent: %s", b[power::SpcPowerButtonPresent]);
    Flag("SleepButtonPresent: %s", b[power::SpcSleepButtonPresent]);
    Flag("LidPresent: %s", b[power::SpcLidPresent]);
    std::string states;
    // The five flags are consecutive bytes starting at S1, so index 2 stands for S3. With S3 and
    // S4 set the text is "[S3] [S4] "; with none set it stays empty.
    for (int s = 0; s < 5; ++s)
        if (b[power::SpcSystemS1 + s]) states += FormatText("[S%d] ", s + 1);
    Line(FormatText("Supported S-States: %s", states.c_str()));
    Flag("HiberFilePresent: %s", b[power::SpcHiberFilePresent]);
    Flag("FullWake: %s", b[power::SpcFullWake]);
    Flag("ThermalControl: %s", b[power::SpcThermalControl]);
    Flag("ProcessorThrottle: %s", b[power::SpcProcessorThrottle]);
    Number("ProcessorMinThrottle: %d", b[power::SpcProcessorMinThrottle]);
    Number("ProcessorMaxThrottle: %d", b[power::SpcProcessorMaxThrottle]);
    Flag("DiskSpinDown: %s", b[power::SpcDiskSpinDown]);
    Flag("SystemBatteriesPresent: %s", b[power::SpcSystemBatteriesPresent]);
    Flag("BatteriesAreShortTerm: %s", b[power::SpcBatteriesAreShortTerm]);
    int scale[6];
    // Three pairs of 32-bit words lie back to back, so word i is 4 * i bytes in: i = 3 reads
    // offset 12, the second half of pair [1].
    for (int i = 0; i < 6; ++i)
        scale[i] = static_cast<int>(LeWord(b, power::SpcBatteryScale + 4 * i));
    Line(FormatText("BatteryScale: [0]%d:%d [1]%d:%d [2]%d:%d ", scale[0], scale[1], scale[2],
                    scale[3], scale[4], scale[5]));
    State("AcOnLineWake: %s", LeWord(b, power::SpcAcOnLineWake));
    State("SoftLidWake: %s", LeWord(b, power::SpcSoftLidWake));
    State("RtcWake: %s", LeWord(b, power::SpcRtcWake));
    State("MinDeviceWakeState: %s", LeWord(b, power::SpcMinDeviceWakeState));
    State("DefaultLowLatencyWake: %s", LeWord(b, power::SpcDefaultLowLatencyWake));
}

void SystemPolicy(Bytes b) {
    Line("=== Current System Power Policy:");
    Number("Revision: %d", LeWord(b, power::SppRevision));
    Action("PowerButton", b, power::SppPowerButton);
    Action("SleepButton", b, power::SppSleepButton);
    Action("LidClose", b, power::SppLidClose);
    State("LidOpenWake: %s", LeWord(b, power::SppLidOpenWake));
    Action("Idle", b, power::SppIdle);
    Number("IdleTimeout: %d", LeWord(b, power::SppIdleTimeout));
    Number("IdleSensitivity: %d", b[power::SppIdleSensitivity]);
    State("MinSleep: %s", LeWord(b, power::SppMinSleep));
    State("MaxSleep: %s", LeWord(b, power::SppMaxSleep));
    State("ReducedLatencySleep: %s", LeWord(b, power::SppReducedLatencySleep));
    Line(FormatText("WinLogonFlags: 0x%x", LeWord(b, power::SppWinLogonFlags)));
    Number("DozeS4Timeout: %d", LeWord(b, power::SppDozeS4Timeout));
    Number("BroadcastCapacityResolution: %d", LeWord(b, power::SppBroadcastCapacityResolution));
    for (std::size_t i = 0; i < power::DischargePolicyCount; ++i) {
        // Start of level i within the record. The Spl offsets count from here, and Action gets the
        // sum of both.
        std::size_t at = power::SppDischargePolicy + i * power::SystemPowerLevelSize;
        // Only the first two levels have names; from index 2 on the number is shown, as in
        // DischargePolicy[2].
        Line(i == 0   ? std::string("DischargePolicy[CRITICAL]")
             : i == 1 ? std::string("DischargePolicy[LOW]")
                      : FormatText("DischargePolicy[%d]", static_cast<int>(i)));
        Flag("    Enable: %s", b[at + power::SplEnable]);
        Number("    Battery Level: %d", LeWord(b, at + power::SplBatteryLevel));
        Action("    PowerPolicy", b, at + power::SplPowerPolicy);
        State("    Min System State: %s", LeWord(b, at + power::SplMinSystemState));
    }
    Number("VideoTimeout: %d", LeWord(b, power::SppVideoTimeout));
    Number("SpindownTimeout: %d", LeWord(b, power::SppSpindownTimeout));
    Flag("OptimizeForPower: %s", b[power::SppOptimizeForPower]);
    Number("FanThrottleTolerance: %d", b[power::SppFanThrottleTolerance]);
    Number("ForcedThrottle: %d", b[power::SppForcedThrottle]);
    Number("MinThrottle: %d", b[power::SppMinThrottle]);
    Action("OverThrottled", b, power::SppOverThrottled);
}

void BatteryState(Bytes b) {
    Line("=== System Battery State:");
    Line(FormatText("AC/Battery: %s", b[power::SbsAcOnLine] ? "AC" : "Battery"));
    Flag("BatteryPresent: %s", b[power::SbsBatteryPresent]);
    Flag("Charging: %s", b[power::SbsCharging]);
    Flag("Discharging: %s", b[power::SbsDischarging]);
    Number("MaxCapacity: %d", LeWord(b, power::SbsMaxCapacity));
    Number("RemainingCapacity: %d", LeWord(b, power::SbsRemainingCapacity));
    Number("Rate: %d", LeWord(b, power::SbsRate));
    Number("EstimatedTime: %d", LeWord(b, power::SbsEstimatedTime));
    Number("DefaultAlert1: %d", LeWord(b, power::SbsDefaultAlert1));
    Number("DefaultAlert2: %d", LeWord(b, power::SbsDefaultAlert2));
}

void ProcessorInfo(Bytes b) {
    // Bounded by the processors present and by the room in the buffer: 2 processors give two
    // blocks, 40 would stop after 32. std::min needs both arguments to have the same type.
    for (std::uint32_t n = 0; n < std::min(g_ProcessorCount, ProcessorSlots); ++n) {
        std::size_t at = n * power::ProcessorPowerInformationSize;
        Line("=== Processor Power Info:");
        Number("Processor Number: %d", LeWord(b, at + power::PpiNumber));
        Number("MaxMHz: %d", LeWord(b, at + power::PpiMaxMhz));
        Number("MHzLimit: %d", LeWord(b, at + power::PpiMhzLimit));
        Number("MaxIdleState: %d", LeWord(b, at + power::PpiMaxIdleState));
    }
}

void PowerInformation(Bytes b) {
    Line("=== System Power Info:");
    Number("MaxIdlenessAllowed: %d", LeWord(b, power::SpiMaxIdlenessAllowed));
    Number("Idleness: %d", LeWord(b, power::SpiIdleness));
    Number("TimeRemaining: %d", LeWord(b, power::SpiTimeRemaining));
    Line(FormatText("CoolingMode: %s", b[power::SpiCoolingMode] ? "Passive" : "Active"));
}

void AdministratorPolicy(Bytes b) {
    Line("=== Administrator Power Policy:");
    State("MinSleep: %s", LeWord(b, power::AppMinSleep));
    State("MaxSleep: %s", LeWord(b, power::AppMaxSleep));
    Number("MinVideoTimeout: %d", LeWord(b, power::AppMinVideoTimeout));
    Number("MaxVideoTimeout: %d", LeWord(b, power::AppMaxVideoTimeout));
    Number("MinSpindownTimeout: %d", LeWord(b, power::AppMinSpindownTimeout));
    Number("MaxSpindownTimeout: %d", LeWord(b, power::AppMaxSpindownTimeout));
}

void ProcessorPolicy(Bytes b) {
    Line("=== Processor Power Policy:");
    Number("Revision: %d", LeWord(b, power::PppRevision));
    // ShowAllOspmSettings runs this section only at OS code 16, which meets the lower limit in
    // DynamicThrottleName, so values 0 to 3 get their names here.
    Line(FormatText("Dynamic Throttle: %s", DynamicThrottleName(b[power::PppDynamicThrottle])));
    Number("Reserved Flags: %d", LeWord(b, power::PppFlags));
    // The count is the OS's: no more entries than the record holds.
    std::uint32_t count = std::min(LeWord(b, power::PppPolicyCount), MaxPolicies);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entries follow each other without gaps, PolicyInfoSize bytes apart. An OS count of 7 has
        // been cut to 3 by now, so the last entry read is number 2.
        std::size_t at = power::PppPolicy + i * power::PolicyInfoSize;
        Number("Policy[%d]", i);
        Number("    Time Check: %d", LeWord(b, at + power::PolicyTimeCheck));
        Number("    Demote Limit: %d", LeWord(b, at + power::PolicyDemoteLimit));
        Number("    Promote Limit: %d", LeWord(b, at + power::PolicyPromoteLimit));
        Number("    Demote Percent: %d", b[at + power::PolicyDemotePercent]);
        Number("    Promote Percent: %d", b[at + power::PolicyPromotePercent]);
        std::uint32_t flags = LeWord(b, at + power::PolicyFlags);
        Number("    Allow Demotion: %d", flags & 1);
        // The shift binds tighter than the mask, so this is bit 1. Flags of 2 print 0 for demotion
        // and 1 for promotion.
        Number("    Allow Promotion: %d", flags >> 1 & 1);
    }
}

}  // namespace

// The value is the index into the table, so the order of the names matters: 2 gives "[Sleep]", and
// 7 or more gives "[Invalid Action]". The pointer refers to a string literal and stays valid.
const char* PowerActionName(std::uint32_t action) {
    static constexpr const char* Names[] = {"[None]",        "[Reserved]", "[Sleep]",
                                            "[Hibernate]",   "[Shutdown]", "[Shutdown Reset]",
                                            "[Shutdown Off]"};
    return action < std::size(Names) ? Names[action] : "[Invalid Action]";
}

// State values run one ahead of the S number, because 0 means unspecified: 1 is "[S0]" and 4 is
// "[S3]". Values from 8 up are reported as invalid.
const char* SystemPowerStateName(std::uint32_t state) {
    static constexpr const char* Names[] = {"[Unspecified]", "[S0]", "[S1]", "[S2]",
                                            "[S3]",          "[S4]", "[S5]", "[Maximum]"};
    return state < std::size(Names) ? Names[state] : "[Invalid Power State]";
}

const char* DynamicThrottleName(std::uint32_t value) {
    static constexpr const char* Names[] = {"None", "Constant", "Degrade", "Adaptive"};
    // The OS test comes first, so below code 16 even values 0 to 3 give "[Unknown]". That includes
    // the time before g_OsCode is assigned, when it is still 0.
    if (g_OsCode < WindowsXp || value >= std::size(Names)) return "[Unknown]";
    return Names[value];
}

// Builds the text without writing it, so that a caller can use the line elsewhere than in the
// pane. Label "Idle", action 2, event code 0 and flags 0x80000001 give "Idle: [Sleep]
// EventsCodes:[None] Flags:[Query Allowed] [Critical] ", with a trailing space from the last flag
// name.
std::string ActionPolicyLine(const std::string& label, const PowerActionPolicy& p) {
    std::string events;
    // "[None]" stands for a word of zero only. A code with neither of the two low bits but some
    // other bit set leaves the text empty.
    if (p.EventCode == 0) events = "[None]";
    if (p.EventCode & 0x1) events += "[Notify Text] ";
    if (p.EventCode & 0x2) events += "[Notify Sound] ";
    std::string flags;
    static constexpr std::pair<std::uint32_t, const char*> FlagNames[] = {
        {0x1, "[Query Allowed] "},        {0x2, "[UI Allowed] "},
        {0x4, "[Override Apps] "},        {0x20000000, "[Lock Console] "},
        {0x40000000, "[Disable Wakes] "}, {0x80000000, "[Critical] "}};
    if (p.Flags == 0) flags = "[None]";
    // Bits without an entry in the table add nothing to the line.
    for (auto [bit, name] : FlagNames)
        if (p.Flags & bit) flags += name;
    return FormatText("%s: %s EventsCodes:%s Flags:%s", label.c_str(), PowerActionName(p.Action),
                      events.c_str(), flags.c_str());
}

void ReportActionPolicy(const std::string& label, const PowerActionPolicy& policy) {
    Line(ActionPolicyLine(label, policy));
}

// The order of these calls is the order of the sections in the pane. No section uses the result of
// another, so one can be added or moved on its own as long as its size matches its printer.
void ShowAllOspmSettings() {
    Section<power::SystemPowerCapabilitiesSize>(power::SystemPowerCapabilities, Capabilities);
    Section<power::SystemPowerPolicySize>(power::SystemPowerPolicyCurrent, SystemPolicy);
    Section<power::SystemBatteryStateSize>(power::SystemBatteryState, BatteryState);
    // The buffer has room for 32 processors whatever the machine has; ProcessorInfo decides how
    // many entries are printed.
    Section<ProcessorSlots * power::ProcessorPowerInformationSize>(power::ProcessorInformation,
                                                                   ProcessorInfo);
    Section<power::SystemPowerInformationSize>(power::SystemPowerInformation, PowerInformation);
    Section<power::AdministratorPowerPolicySize>(power::AdministratorPowerPolicy,
                                                 AdministratorPolicy);
    // An exact match: codes 8 and 32 leave this section out without a failure line.
    if (g_OsCode == WindowsXp)
        Section<power::ProcessorPowerPolicySize>(power::ProcessorPowerPolicyCurrent,
                                                 ProcessorPolicy);
}
