// Where the machine this process runs on lives, and where each of its files lives inside its
// directory: all that the platform's host services need to know of the machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/export.h"

namespace platform::base {

// $XDG_STATE_HOME/kelvo/machine, else ~/.local/state/kelvo/machine.
PLATFORM_API std::filesystem::path default_machine_dir();

// The machine this process runs on: the one selected in-process, else KELVO_MACHINE, else the
// default one. A selection holds for this process only; an empty one is none. KELVO_MACHINE is
// read at the first question and again after each selection (clearing one included).
PLATFORM_API std::filesystem::path machine_dir();
PLATFORM_API void select_machine_dir(const std::filesystem::path& dir);
// Moves on at each selection: what a process keeps of its machine is kept with the generation
// it was found in, and found again when the generation moved (one atomic read, no path).
PLATFORM_API std::uint64_t machine_generation();

// "PROGRAM: on the per-user machine DIR (...)" when neither a selection nor KELVO_MACHINE named
// the machine, so that a forgotten setting shows; empty otherwise.
PLATFORM_API std::string default_machine_note(const std::string& program);

// Where the files and folders of the machine live inside its directory.
PLATFORM_API std::filesystem::path hive_file(const std::filesystem::path& machine,
                                             bool local_machine);
PLATFORM_API std::filesystem::path objects_dir(const std::filesystem::path& machine);
PLATFORM_API std::filesystem::path debug_dir(const std::filesystem::path& machine);
// Drive Z: is the host's own file system from its root, as programs on the machine see it.
inline constexpr char host_drive_letter = 'z';
PLATFORM_API std::filesystem::path drive_dir(const std::filesystem::path& machine, char letter);
PLATFORM_API std::filesystem::path state_file(const std::filesystem::path& machine);
PLATFORM_API std::filesystem::path profile_copy(const std::filesystem::path& machine);

}  // namespace platform::base
