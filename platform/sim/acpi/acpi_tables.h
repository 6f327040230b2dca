// The firmware's ACPI tables as bytes: a FADT and a DSDT built from the machine's profile, or
// the profile's table files taken byte for byte. Every table starts with the 36-byte header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/registry.h"
#include "platform/sim/profile.h"

namespace platform::sim {

inline constexpr std::size_t kAcpiHeaderSize = 36;
inline constexpr std::size_t kFadtDutyOffset = 104, kFadtDutyWidth = 105;

registry::Bytes build_fadt(const Profile& profile);
registry::Bytes build_dsdt(const Profile& profile);

// The byte making all the table's bytes sum to zero, written at offset 9.
void set_checksum(registry::Bytes& table);

struct AcpiTables {
    registry::Bytes fadt, dsdt;
};
struct LoadedTables {
    std::optional<AcpiTables> tables;
    std::string error;  // when none: the table file that cannot be used, and why
};

// The tables a machine boots with. The files are read now: a machine reads its firmware's
// tables when it boots, never when it only powers on.
LoadedTables machine_tables(const Profile& profile);

}  // namespace platform::sim
