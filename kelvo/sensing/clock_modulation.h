// On-demand clock modulation: the mechanisms found at start-up (the chipset's processor block,
// the processor's own register), reading and setting a processor's state.
#pragma once

#include <cstdint>

#include "hw/processor_check.h"
#include "hw/support_protocol.h"

// The chipsets probed, in order, when the ACPI tables name no processor block.
struct ChipsetRow {
    std::uint32_t ConfigAddress;  // PCI configuration address of the power-management base register
    std::uint32_t ChipsetId;      // vendor id low, device id high
};
inline constexpr int ChipsetRows = 5;
extern const ChipsetRow ChipsetTable[ChipsetRows];

// Start-up: 1, or 0 after its error box (start-up then ends).
int EnumerateClockModulation(const ProcessorInfo& info);
int GetChipsetInfo();
int GetPBLKAddress();
int GetDefaultThrottle(std::uint32_t processor);

// `duty`: the duty field of the mechanism that modulates, 0 when none does, 255 when unread;
// `width`, when asked for, the width of that field. The state line goes to the results pane
// with `to_results`, else to the trace.
int GetThrottle(std::uint32_t* duty, std::uint32_t processor, bool to_results,
                std::uint32_t* width = nullptr);
int SetThrottle(std::uint32_t level, std::uint32_t processor);  // level 0: off
std::uint32_t TargetDutyWidth();  // the width of the field SetThrottle writes
void DisengageThrottle(std::uint32_t processor);
