// The entries of the modulation combo boxes and the levels they engage. An entry's label is the
// share of time the clock is stopped, whatever the width of the duty field that stops it: the
// four-entry list engages through the processor's 3-bit field as exactly as through the
// chipset's 2-bit one.
#pragma once

#include <cstdint>

// The level (for SetThrottle) that stops the clock for `entry` / `entries` of the time with a
// field of `width` bits: the nearest the field offers, never off for an entry other than 0.
std::uint32_t ThrottleLevelOf(int entry, int entries, std::uint32_t width);

// The entry showing a duty read back from a field of `width` bits: 0 for none, else the entry
// nearest to the share stopped (halves to the stronger), never 0.
int ThrottleEntryOf(std::uint32_t duty, std::uint32_t width, int entries);
