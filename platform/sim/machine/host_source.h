// The second source of a machine's readings: the running kernel's, for a machine booted with
// --host. Its processors, sensors, fans, zones, firmware tables and power source are the
// host's; everything above the drivers stays simulated. The host is surveyed once per process
// and root; the counts every reader shares lie in the machine's state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/profile.h"
#include "sim/acpi/acpi_tables.h"
#include "sim/state/hardware_state.h"
#include "sim/state/readings.h"

namespace platform::sim {

extern const ReadingSource kHostReadings;

// The profile with the host's processor count, topology, brand, TjMax, zones and power source
// in place of its own; the rest (the processor's identity, the OS, the chipset) is its own.
Profile with_host(const Profile& profile);
// The root folder a host-backed profile reads ("/" in use), resolved against its folder.
std::string host_root(const Profile& profile);
// The host's part of a machine powering on, over what the profile filled in.
void fill_host_state(HardwareState& fresh, const Profile& profile);
// The host's firmware tables where both can be read; nullopt: the profile's serve.
std::optional<AcpiTables> host_tables(const Profile& profile);
// What boot and status say of the host, once each: the processors behind the simulated ones,
// TjMax, the frequency source, the fans, the tables, what does not act on the host and what
// the host lacks.
std::vector<std::string> host_report(const HardwareState& hw);
// Puts back every clock-modulation register this machine changed (the machine powers off).
void put_back_all_modulation(HardwareState& hw);

}  // namespace platform::sim
