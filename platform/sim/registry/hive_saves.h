// The saves of a hive file. Every save is made under the hive's lock, so a process holding the
// lock knows that no live save owns a temporary beside the hive: each one there is what a save
// killed midway left (its lock went with its process), and is removed.
#pragma once

#include <filesystem>

#include "sim/registry/hive.h"

namespace platform::sim {

std::filesystem::path hive_lock_file(const std::filesystem::path& hive);

// The caller holds the hive's lock.
void remove_killed_saves(const std::filesystem::path& hive);
// Takes the lock only when it is free at once: a reader never waits for a save, and a save in
// progress removes them itself.
void remove_killed_saves_if_unlocked(const std::filesystem::path& hive);

// Writes `hive` to `file` whole under the hive's lock, as a machine's first hives are written.
bool save_hive(const std::filesystem::path& file, const Hive& hive);

}  // namespace platform::sim
