#include "sensing/clock_modulation.h"

#include <string>

#include "platform/ui/message_box.h"
#include "sensing/acpi_tables.h"
#include "sensing/sensing_state.h"
#include "shared/app_state.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

// Our chipsets: the power-management function at bus 0, device 7, function 3 for rows 0 and 3,
// at bus 0, device 31, function 0 for the others.
const ChipsetRow ChipsetTable[ChipsetRows] = {
    {0x80003B40, 0x1A2B | 0x2731u << 16}, {0x8000F840, 0x1A2B | 0x2741u << 16},
    {0x8000F840, 0x1A2B | 0x27A9u << 16}, {0x80003B40, 0x1A2B | 0x2735u << 16},
    {0x8000F840, 0x1A2B | 0x27B9u << 16},
};

namespace {

// Returns 0 so that a caller can report and leave in one statement.
int Fail(const char* trace) {
    TraceMessage(trace);
    platform::ui::message_box(
        {true, ToolCaption,
         "Error enumerating On Demand Clock Modulation support.\r\n\r\nTerminating Tool.",
         platform::ui::Buttons::Ok, platform::ui::Icon::Stop});
    return 0;
}

// The processor block from the ACPI tables; 0 when they name none.
std::uint32_t BlockFromTables(const ProcessorInfo& info) {
    // Held across the table readers too, as they write straight into the shared Chipset part.
    std::lock_guard lock(g_ClockModulationLock);
    ClockModulationRecord& record = g_ClockModulation;
    record.ProcessorControlEnabled = info.TC ? 1 : 0;
    record.Processor.DutyOffset = 1;
    record.Processor.DutyWidth = 3;
    // Clears bits 1 to 4: the three duty bits at offset 1 and the enable bit 0x10 above them.
    record.Processor.Mask = 0xFFFFFFE1;
    return ReadAcpiTables(&record.Chipset) ? record.Chipset.BlockAddress : 0;
}

bool ProcessorMechanismChosen() {
    return (ReadFlags(g_Settings.TestFlags) & ProcessorClockModulation) != 0;
}

// The sub-record SetThrottle writes; hold the lock.
ThrottleControl& Target() {
    return ProcessorMechanismChosen() ? g_ClockModulation.Processor : g_ClockModulation.Chipset;
}

}  // namespace

int GetChipsetInfo() {
    for (int row = 0; row < ChipsetRows; ++row) {
        std::uint8_t present = 0;
        // Both are needed: the request must succeed and the answer must be 1. The first matching
        // row wins.
        if (SendGetChipsetInfo(ChipsetTable[row].ChipsetId, &present) && present == 1) {
            std::lock_guard lock(g_ClockModulationLock);
            g_ClockModulation.ChipsetIndex = static_cast<std::uint32_t>(row);
            g_ClockModulation.ChipsetId = ChipsetTable[row].ChipsetId;
            g_ClockModulation.ChipsetConfigAddress = ChipsetTable[row].ConfigAddress;
            return 1;
        }
    }
    return 0;
}

int GetPBLKAddress() {
    std::lock_guard lock(g_ClockModulationLock);
    if (!SendGetPblkAddress(g_ClockModulation.ChipsetConfigAddress)) return 0;
    TraceFormat("GetPBLKAddress: PBLKAddress: 0x%x", g_ClockModulation.Chipset.BlockAddress);
    return 1;
}

int GetDefaultThrottle(std::uint32_t processor) {
    std::lock_guard lock(g_ClockModulationLock);
    if (!SendGetDefaultThrottle(processor)) return 0;
    ThrottleControl& chipset = g_ClockModulation.Chipset;
    chipset.Mask = DutyMask(chipset.DutyOffset, chipset.DutyWidth);
    TraceFormat("GetDefaultThrottle: Register(CS): 0x%x", chipset.Register);
    if (g_ClockModulation.ProcessorControlEnabled == 1) {
        ThrottleControl& own = g_ClockModulation.Processor;
        own.Mask = DutyMask(own.DutyOffset, own.DutyWidth);
        TraceFormat("GetDefaultThrottle: Register(P): 0x%x", own.Register);
    }
    return 1;
}

int EnumerateClockModulation(const ProcessorInfo& info) {
    if (BlockFromTables(info) == 0) {
        TraceMessage(
            "No PBLK found in ACPI Table: Checking for chipset On Demand Clock Modulation support.");
        if (!GetChipsetInfo()) return Fail("GetChipsetInfo() failed.");
        if (!GetPBLKAddress()) return Fail("GetPBLKAddress() failed.");
    }
    // Every processor gets its defaults before any duty is read, and one failure ends the whole
    // enumeration.
    for (std::uint32_t n = 0; n < g_ProcessorCount; ++n)
        if (!GetDefaultThrottle(n)) return Fail("GetDefaultThrottle() failed.");
    // The second bound keeps n inside g_DutyValue when there are more processors than it has room
    // for.
    for (std::uint32_t n = 0; n < g_ProcessorCount && n < MaxProcessors; ++n) {
        std::uint32_t duty = 0;
        if (!GetThrottle(&duty, n, true)) return Fail("GetThrottle() failed.");
        g_DutyValue[n] = duty;
    }
    return 1;
}

int GetThrottle(std::uint32_t* duty, std::uint32_t processor, bool to_results,
                std::uint32_t* width) {
    *duty = 255;
    std::string line;
    std::uint32_t result = 0, result_width = 0;
    {
        std::lock_guard lock(g_ClockModulationLock);
        if (!SendGetThrottle(processor)) return 0;
        const ThrottleControl& chipset = g_ClockModulation.Chipset;
        bool chipset_on = ModulationEnabled(chipset.Value);
        std::uint32_t chipset_duty = DutyOf(chipset.Value, chipset);
        const ThrottleControl& own = g_ClockModulation.Processor;
        bool own_on = false;
        std::uint32_t own_duty = 0;
        bool own_control = g_ClockModulation.ProcessorControlEnabled == 1;
        if (own_control) {
            own_on = ModulationEnabled(own.Value);
            own_duty = DutyOf(own.Value, own);
        }
        if (to_results || TraceWanted()) {  // a poll reads every processor with the trace off
            line = FormatText("On Demand Clock Modulation [Processor %d] : Chipset: %x-%x  ",
                              static_cast<int>(processor), chipset_on ? 1u : 0u, chipset_duty);
            if (own_control) line += FormatText("Processor: %x-%x", own_on ? 1u : 0u, own_duty);
        }
        // Both on: the stronger modulation, which is the smaller duty.
        bool own_wins = own_on && (!chipset_on || own_duty < chipset_duty);
        if (chipset_on || own_on) result = own_wins ? own_duty : chipset_duty;
        result_width = own_wins ? own.DutyWidth : chipset.DutyWidth;
    }
    if (to_results)
        AppendResult(2, line);
    else if (!line.empty())
        TraceMessage(line);
    *duty = result;
    if (width) *width = result_width;
    return 1;
}

int SetThrottle(std::uint32_t level, std::uint32_t processor) {
    level &= 0xFF;
    std::lock_guard lock(g_ClockModulationLock);
    bool own = ProcessorMechanismChosen();
    ThrottleControl& target = Target();
    std::uint32_t field = FieldMask(target.DutyWidth);
    // The clock runs (2^width - level) of 2^width; kept inside the field for any level.
    target.Value = level == 0 ? 0
                              : ShiftLeft((field + 1 - level) & field, target.DutyOffset) |
                                    ThrottleEnable.Mask();
    std::uint32_t enabled = g_ClockModulation.ProcessorControlEnabled;
    if (!own)
        g_ClockModulation.ProcessorControlEnabled = 0;  // the driver applies the chipset's value
    g_ClockModulation.ProcessorNumber = processor;
    TraceFormat("Set throttle %d for processor %d", static_cast<int>(level),
                static_cast<int>(processor));
    int sent = SendSetThrottle();
    g_ClockModulation.ProcessorControlEnabled = enabled;
    return sent;
}

void DisengageThrottle(std::uint32_t processor) {
    AppendResult(2, "Disengaging all On Demand Clock Modulation");
    TraceMessage("Disengaging throttling");
    SetThrottle(0, processor);
    // Reads every processor back, so that the results pane shows the state after the change.
    for (std::uint32_t n = 0; n < g_ProcessorCount; ++n) {
        std::uint32_t duty = 0;
        GetThrottle(&duty, n, true);
    }
}

// The number of steps a level is counted in depends on the mechanism that SetThrottle would write
// now, so ask again after the setting changes.
std::uint32_t TargetDutyWidth() {
    std::lock_guard lock(g_ClockModulationLock);
    return Target().DutyWidth;
}
