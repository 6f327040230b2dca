// The simulated validation platform: one machine is one directory holding its hives, its
// C: drive, its named objects and its hardware state. Every process started on the machine
// (KELVO_MACHINE names the directory) sees the same machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/sim/profile.h"

namespace platform::sim {

// $XDG_STATE_HOME/kelvo/machine, else ~/.local/state/kelvo/machine.
std::filesystem::path default_machine_dir();

// The machine this process runs on: the one selected in-process, else KELVO_MACHINE, else the
// default one.
std::filesystem::path machine_dir();
void select_machine(const std::filesystem::path& dir);  // for this process only

// Where the parts of the machine live inside its directory.
std::filesystem::path hive_file(const std::filesystem::path& machine, bool local_machine);
std::filesystem::path objects_dir(const std::filesystem::path& machine);
std::filesystem::path debug_dir(const std::filesystem::path& machine);
std::filesystem::path drive_dir(const std::filesystem::path& machine, char letter);
std::filesystem::path state_file(const std::filesystem::path& machine);
std::filesystem::path profile_copy(const std::filesystem::path& machine);

struct Result {
    bool ok = false;
    std::string error;  // one line, when not ok
};

// Creates the machine, or resets it: fresh hives, drive and hardware from the profile as given,
// powered on. A later power-on builds the hardware from the profile's text kept with the machine.
Result boot(const std::filesystem::path& machine, const Profile& profile);

// Powers on a machine that is off, keeping its hives and files; boots a machine that was never
// booted from the default profile. A machine already on is left as it is.
Result power_on(const std::filesystem::path& machine);

// Powers the machine off: its hardware state and its named objects are gone.
Result power_off(const std::filesystem::path& machine);

bool is_booted(const std::filesystem::path& machine);
bool is_powered(const std::filesystem::path& machine);

}  // namespace platform::sim
