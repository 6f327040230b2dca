// The simulated validation platform: one machine is one directory holding its hives, its
// C: drive, its named objects and its hardware state. Every process started on the machine
// (KELVO_MACHINE names the directory) sees the same machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/machine_dirs.h"
#include "platform/sim/profile.h"

namespace platform::sim {

// The machine's directories are known below the simulator, to every layer of the platform.
using base::default_machine_dir;
using base::default_machine_note;
using base::machine_dir;
// Selects the machine for this process only; the simulator then answers the platform's calls
// on it (a thread start it makes fail, say).
PLATFORM_API void select_machine(const std::filesystem::path& dir);

// Where the files and folders of the machine live inside its directory.
using base::debug_dir;
using base::drive_dir;
using base::hive_file;
using base::objects_dir;
using base::profile_copy;
using base::state_file;

struct Result {
    bool ok = false;
    std::string error;  // one line, when not ok
};

// Creates the machine, or resets it: fresh hives, drive and hardware from the profile as given,
// powered on. A later power-on builds the hardware from the profile's text kept with the machine.
PLATFORM_API Result boot(const std::filesystem::path& machine, const Profile& profile);

// Powers on a machine that is off, keeping its hives and files; boots a machine that was never
// booted from the default profile. A machine already on is left as it is.
PLATFORM_API Result power_on(const std::filesystem::path& machine);

// Powers the machine off: its hardware state and its named objects are gone.
PLATFORM_API Result power_off(const std::filesystem::path& machine);

PLATFORM_API bool is_booted(const std::filesystem::path& machine);
PLATFORM_API bool is_powered(const std::filesystem::path& machine);

}  // namespace platform::sim
